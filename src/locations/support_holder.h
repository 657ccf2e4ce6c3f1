// The support-settings holder: the process-wide slot of the support-directory
// settings object. It is emptied at load, filled by the settings code at the
// first call that needs them, and emptied again at unload, destroying the
// object when one was made.
#pragma once

#include <atomic>
#include <memory>

namespace opal::locations {

class SupportDirectorySettings;

class SupportSettingsHolder {
public:
    // Load: the slot starts empty.
    void SetUp();
    // Unload: destroys the object, if any, and empties the slot.
    void Release();

    // The object once it is complete: a reader on another thread sees it
    // only after everything its creator stored in it.
    SupportDirectorySettings* Get() const { return m_Settings.load(std::memory_order_acquire); }
    // Takes the object over, destroying any earlier one.
    void Set(std::unique_ptr<SupportDirectorySettings> settings);

private:
    std::atomic<SupportDirectorySettings*> m_Settings{nullptr};
};

inline SupportSettingsHolder& SupportSettings() {
    // Constant-initialised (one atomic pointer), so usable before and after
    // the module's dynamic initialisation and teardown.
    static SupportSettingsHolder holder;
    return holder;
}

}  // namespace opal::locations
