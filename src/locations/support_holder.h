// The support-settings holder: the process-wide slot of the support-directory
// settings object. It is emptied at load, filled by the settings code at the
// first call that needs them, and emptied again at unload, destroying the
// object when one was made.
#pragma once

namespace opal::locations {

class SupportDirectorySettings;

class SupportSettingsHolder {
public:
    using Destroy = void (*)(SupportDirectorySettings*);

    // Load: the slot starts empty.
    void SetUp();
    // Unload: destroys the object, if any, and empties the slot.
    void Release();

    SupportDirectorySettings* Get() const { return m_Settings; }
    // Hands the object over together with the function that destroys it, so
    // that the holder needs no knowledge of its type.
    void Set(SupportDirectorySettings* settings, Destroy destroy);

private:
    SupportDirectorySettings* m_Settings = nullptr;
    Destroy m_Destroy = nullptr;
};

SupportSettingsHolder& SupportSettings();

}  // namespace opal::locations
