// Has the page's own files kept for play without a network (sw.js), where
// the browser allows a service worker: not on a page opened from a file,
// nor over plain HTTP from another machine. Registered once the page has
// loaded, so that keeping the files never delays the first frame; without
// it the page plays as before, only not offline.
"use strict";

if ("serviceWorker" in navigator && /^https?:$/.test(location.protocol)) {
  window.addEventListener("load", () => {
    navigator.serviceWorker.register("sw.js", { updateViaCache: "none" }).catch(() => {});
  });
}
