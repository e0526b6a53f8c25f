#pragma once
// The preference store in a browser page: the desktop's file store on a
// folder of emscripten's IndexedDB file system (the page mounts it and loads
// it before the game starts), copied to IndexedDB after every flush, so a
// closed tab or a reload loses nothing the game saved.

#include "platform/prefs/PreferenceStore.h"

namespace platform {

class BrowserPreferenceStore : public FilePreferenceStore {
public:
    explicit BrowserPreferenceStore(std::filesystem::path dir);
    bool Flush() override;
};

} // namespace platform
