#include "locations/support_holder.h"

namespace opal::locations {

void SupportSettingsHolder::SetUp() {
    m_Settings = nullptr;
    m_Destroy = nullptr;
}

void SupportSettingsHolder::Release() {
    if (m_Settings != nullptr && m_Destroy != nullptr) m_Destroy(m_Settings);
    SetUp();
}

void SupportSettingsHolder::Set(locations::SupportDirectorySettings* settings, Destroy destroy) {
    Release();
    m_Settings = settings;
    m_Destroy = destroy;
}

SupportSettingsHolder& SupportSettings() {
    // Constant-initialised (trivial members), so usable before and after the
    // module's dynamic initialisation and teardown.
    static SupportSettingsHolder holder;
    return holder;
}

}  // namespace opal::locations
