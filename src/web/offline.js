// The page as an app that plays offline, where it is served over HTTP(S):
// its manifest, and a service worker (sw.js) that keeps its own files. A
// page opened from a file gets neither: the browser would refuse to load
// the manifest from there, with an error in the console, and allows no
// worker. The worker is registered once the page has loaded, so that
// keeping the files never delays the first frame; without it the page plays
// as before, only not offline.
"use strict";

if (/^https?:$/.test(location.protocol)) {
  const manifest = document.createElement("link");
  manifest.rel = "manifest";
  manifest.href = "manifest.webmanifest";
  document.head.appendChild(manifest);
  if ("serviceWorker" in navigator) {
    window.addEventListener("load", () => {
      navigator.serviceWorker.register("sw.js", { updateViaCache: "none" }).catch(() => {});
    });
  }
}
