// The menu bar, as the desktop's: a title opens its menu on a click or
// on Alt and its underlined letter. In an open menu an item's letter
// chooses it and another title's letter opens that menu; arrows move,
// Enter chooses. Esc closes the menu and leaves its title focused, and
// Esc on a title gives the focus back to the table, where the arrows aim
// again. A chosen item hands the focus back to the table before it acts
// (a box it opens takes it).
function setUpMenus(actions, focusTable) {
  const titles = [...document.querySelectorAll(".menutitle")];
  const popups = titles.map((t) => t.nextElementSibling);
  let openIndex = -1;
  const items = (i) => [...popups[i].querySelectorAll(".item")];
  const mnemonic = (el) => {
    const letter = el.querySelector("u");
    return letter ? letter.textContent.toLowerCase() : "";
  };
  // The letter a key types, a to z; with Alt, whose characters differ
  // from one system to another, the letter of the key's place.
  const typed = (e) => {
    if (e.ctrlKey || e.metaKey) return "";
    if (/^[a-z]$/i.test(e.key)) return e.key.toLowerCase();
    const place = /^Key([A-Z])$/.exec(e.code);
    return e.altKey && place ? place[1].toLowerCase() : "";
  };
  const titleFor = (e) => {
    const letter = typed(e);
    return letter ? titles.findIndex((t) => mnemonic(t) === letter) : -1;
  };
  const close = () => {
    if (openIndex < 0) return;
    const hadFocus = popups[openIndex].contains(document.activeElement);
    popups[openIndex].hidden = true;
    titles[openIndex].setAttribute("aria-expanded", "false");
    openIndex = -1;
    // A hidden item's focus would fall to the document.
    if (hadFocus) focusTable();
  };
  const open = (i, focusFirst = true) => {
    close();
    openIndex = i;
    popups[i].hidden = false;
    titles[i].setAttribute("aria-expanded", "true");
    if (focusFirst) items(i)[0].focus();
  };
  const bar = { titles, items, typed, mnemonic, titleFor, open, close, focusTable };
  titles.forEach((title, i) => {
    title.addEventListener("click", () => (openIndex === i ? close() : open(i)));
    title.addEventListener("keydown", (e) => onTitleKey(bar, i, e));
    popups[i].addEventListener("keydown", (e) => onMenuKey(bar, i, e));
  });
  for (const [name, action] of Object.entries(actions)) {
    named(name).addEventListener("click", () => {
      close();
      action();
    });
  }
  document.addEventListener("pointerdown", (e) => {
    if (openIndex >= 0 && !popups[openIndex].contains(e.target) && !titles.includes(e.target.closest(".menutitle")))
      close();
  });
  return {
    open,
    close,
    titleFor,
    // Alt alone: the first title focused, as the desktop highlights it;
    // pressed again, or with a menu open, the focus back on the table.
    toggleBar() {
      if (openIndex >= 0 || titles.includes(document.activeElement)) {
        close();
        focusTable();
      } else {
        titles[0].focus();
      }
    },
  };
}

// The title after (ArrowRight) or before title i, round the bar.
const nextTitle = (bar, i, key) => (i + (key === "ArrowRight" ? 1 : bar.titles.length - 1)) % bar.titles.length;

// A key on menu title i.
function onTitleKey(bar, i, e) {
  if (e.key === "ArrowDown" || e.key === "ArrowUp" || e.key === "Enter" || e.key === " ") {
    e.preventDefault();
    bar.open(i);
  } else if (e.key === "ArrowRight" || e.key === "ArrowLeft") {
    e.preventDefault();
    bar.titles[nextTitle(bar, i, e.key)].focus();
  } else if (e.key === "Escape") {
    e.preventDefault();
    bar.focusTable();
  } else if (!e.altKey && bar.titleFor(e) >= 0) {
    e.preventDefault();
    bar.open(bar.titleFor(e));
  }
}

// A key in open menu i.
function onMenuKey(bar, i, e) {
  const list = bar.items(i);
  const at = list.indexOf(document.activeElement);
  const letter = bar.typed(e);
  const item = letter ? list.find((el) => bar.mnemonic(el) === letter) : undefined;
  if (e.key === "ArrowDown" || e.key === "ArrowUp") {
    e.preventDefault();
    list[(at + (e.key === "ArrowDown" ? 1 : list.length - 1)) % list.length].focus();
  } else if (e.key === "ArrowRight" || e.key === "ArrowLeft") {
    e.preventDefault();
    bar.open(nextTitle(bar, i, e.key));
  } else if (e.key === "Escape") {
    e.preventDefault();
    bar.titles[i].focus();
    bar.close();
  } else if (e.key === "Tab") {
    bar.close();
  } else if (item) {
    // Chosen as a click chooses it; the window's own Alt+letter must not
    // act on the same press.
    e.preventDefault();
    e.stopPropagation();
    item.click();
  } else if (bar.titleFor(e) >= 0) {
    e.preventDefault();
    e.stopPropagation();
    bar.open(bar.titleFor(e));
  }
}
