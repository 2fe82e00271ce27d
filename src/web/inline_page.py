"""Writes the page's HTML with its style sheet inside, and in the sheet the
pictures of the table as the game starts: the browser has all it needs to
draw the window, the rack on its table, from the HTML alone, before any
other file has come or any script has run. The page's policy allows that
one style block by its hash, and no other. The table's canvas is given
the picture's size, and the menu bar its menus, from the layout that
LAYOUT_JS (the page's calls built for Node) prints, so that the HTML holds
no size or menu of its own.

    python3 inline_page.py HTML_IN STYLE PICTURE_DIR HTML_OUT NODE LAYOUT_JS
"""

import base64
import hashlib
import json
import os
import re
import subprocess
import sys

html_in, style_path, picture_dir, html_out, node, layout_js = sys.argv[1:7]

with open(style_path, encoding="utf-8") as f:
    style = f.read()


def picture(match):
    with open(os.path.join(picture_dir, match.group(1)), "rb") as f:
        return 'url("data:image/png;base64,%s")' % base64.b64encode(f.read()).decode("ascii")


# The sheet's comments are for its readers, not the browser.
style = re.sub(r"/\*.*?\*/\n?", "", style, flags=re.S)
style, pictures = re.subn(r'url\("(rack-\dx\.png)"\)', picture, style)
if pictures == 0:
    sys.exit("inline_page.py: %s names no picture of the rack" % style_path)

with open(html_in, encoding="utf-8") as f:
    html = f.read()
link = '<link rel="stylesheet" href="dulmar.css">'
policy = "style-src 'self'"
if html.count(link) != 1 or html.count(policy) != 1:
    sys.exit("inline_page.py: %s has not one %s and one %s" % (html_in, link, policy))
html = re.sub(r"[ \t]*<!--.*?-->\n?", "", html, flags=re.S)
digest = base64.b64encode(hashlib.sha256(style.encode("utf-8")).digest()).decode("ascii")
html = html.replace(policy, "style-src 'sha256-%s'" % digest).replace(link, "<style>%s</style>" % style)

layout = json.loads(subprocess.run([node, layout_js], check=True, stdout=subprocess.PIPE, text=True).stdout)
canvas = '<canvas data-size="tablePicture">'
if html.count(canvas) != 1:
    sys.exit("inline_page.py: %s has not one %s" % (html_in, canvas))
html = html.replace(canvas, '<canvas width="%d" height="%d">' % tuple(layout["tablePicture"]))



def caption(text):
    """A caption with its access key ('&' before it) underlined."""
    before, amp, after = text.partition("&")
    return before + ("<u>%s</u>%s" % (after[0], after[1:]) if amp else "")


def menu_bar(menus):
    """The menus' HTML, as the window's menus are built from the look."""
    out = ['<div class="menubar" role="menubar" aria-label="Menu bar">']
    for menu in menus:
        name = menu["name"]
        key = menu["caption"].partition("&")[2][:1].upper()
        out.append('    <div class="menu">')
        out.append('      <button type="button" class="menutitle" id="%s" data-name="%s" role="menuitem"' % (name, name))
        out.append('              aria-haspopup="menu" aria-expanded="false" aria-keyshortcuts="Alt+%s">%s</button>'
                   % (key, caption(menu["caption"])))
        out.append('      <div class="popup" role="menu" aria-labelledby="%s" hidden>' % name)
        for item in menu["items"]:
            if not item["caption"]:
                out.append('        <div class="separator" role="separator"></div>')
                continue
            shortcut = item["shortcut"]
            head = '        <button type="button" class="item" data-name="%s" role="menuitem" tabindex="-1"' % item["name"]
            body = '<span>%s</span><span class="key">%s</span></button>' % (caption(item["caption"]), shortcut)
            if shortcut:
                out.append(head)
                out.append('                aria-keyshortcuts="%s">%s' % (shortcut, body))
            else:
                out.append(head + ">" + body)
        out.append("      </div>")
        out.append("    </div>")
    out.append("  </div>")
    return "\n".join(out)


bar = '<div class="menubar" data-menus></div>'
if html.count(bar) != 1:
    sys.exit("inline_page.py: %s has not one %s" % (html_in, bar))
html = html.replace(bar, menu_bar(layout["menus"]))

with open(html_out, "w", encoding="utf-8") as f:
    f.write(html)
