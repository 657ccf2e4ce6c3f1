#include "frame/support_holder.h"

namespace opal::frame {

void SupportSettingsHolder::SetUp() {
    settings_ = nullptr;
    destroy_ = nullptr;
}

void SupportSettingsHolder::Release() {
    if (settings_ != nullptr && destroy_ != nullptr) destroy_(settings_);
    SetUp();
}

void SupportSettingsHolder::Set(locations::SupportSettings* settings, Destroy destroy) {
    Release();
    settings_ = settings;
    destroy_ = destroy;
}

SupportSettingsHolder& SupportSettings() {
    // Constant-initialised (trivial members), so usable before and after the
    // module's dynamic initialisation and teardown.
    static SupportSettingsHolder holder;
    return holder;
}

}  // namespace opal::frame
