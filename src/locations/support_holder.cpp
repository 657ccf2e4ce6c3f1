#include "locations/support_holder.h"

#include "locations/support_directories.h"

namespace opal::locations {

void SupportSettingsHolder::SetUp() { m_Settings.store(nullptr, std::memory_order_release); }

void SupportSettingsHolder::Release() { delete m_Settings.exchange(nullptr, std::memory_order_acq_rel); }

void SupportSettingsHolder::Set(std::unique_ptr<SupportDirectorySettings> settings) {
    delete m_Settings.exchange(settings.release(), std::memory_order_acq_rel);
}

}  // namespace opal::locations
