// Runs inside the game's module before it starts (emcc --pre-js).
// The page's arguments: the content packed into the download, the data
// folder in the browser's storage, and whatever the address adds
// (index.html?scene=GameScene&controls=touch gives --scene GameScene --controls touch).
Module.arguments = ["--content", "/content", "--data-dir", "/data"];
new URLSearchParams(location.search).forEach(function (value, key) {
  Module.arguments.push("--" + key);
  if (value !== "") Module.arguments.push(value);
});

// The preference store's folder lives in IndexedDB: loaded before the game
// starts, written back after each save (BrowserPreferenceStore).
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir("/data");
  FS.mount(IDBFS, {}, "/data");
  addRunDependency("unhooked-data");
  FS.syncfs(true, function (err) {
    if (err) console.warn("unhooked: the saved game could not be read: " + err);
    removeRunDependency("unhooked-data");
  });
});

// Browsers let a page play sound only after a tap or a key: the first one
// wakes Web Audio up, and on a phone takes the screen (full screen, landscape).
function unhookedStartTap() {
  if (typeof AL !== "undefined" && AL.currentCtx && AL.currentCtx.audioCtx.state !== "running") {
    AL.currentCtx.audioCtx.resume();
  }
  var phone = navigator.maxTouchPoints > 0;
  if (phone && document.documentElement.requestFullscreen && !document.fullscreenElement) {
    document.documentElement.requestFullscreen().then(function () {
      if (screen.orientation && screen.orientation.lock) return screen.orientation.lock("landscape");
    }).catch(function () {});
  }
}
["pointerdown", "touchend", "keydown"].forEach(function (type) {
  window.addEventListener(type, unhookedStartTap, { capture: true });
});
