#include "platform/web/BrowserPreferenceStore.h"

#include <emscripten/emscripten.h>

namespace platform {

BrowserPreferenceStore::BrowserPreferenceStore(std::filesystem::path dir)
    : FilePreferenceStore(std::move(dir)) {}

bool BrowserPreferenceStore::Flush() {
    if (!FilePreferenceStore::Flush()) {
        return false;
    }
    // The copy runs in the background; the page counts the ones that landed
    // (Module.unhookedSaved), which the browser test waits for.
    EM_ASM({
        FS.syncfs(
            false, function(err) {
                if (err) {
                    console.warn("unhooked: the settings did not reach the browser's storage: " + err);
                } else {
                    Module.unhookedSaved = (Module.unhookedSaved || 0) + 1;
                }
            });
    });
    return true;
}

} // namespace platform
