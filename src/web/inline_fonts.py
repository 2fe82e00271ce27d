"""Writes the page's style sheet with its fonts inside, as data: addresses:
a page opened from a file (file://) may not load fonts from beside it, and
one request fewer is one round trip fewer. Then the window's places, from
the layout that LAYOUT_JS (the page's calls built for Node) prints: the
browser draws the window in its place from its first paint, before any
script has run. The page script then only puts the window on whole device
pixels.

    python3 inline_fonts.py STYLE_IN STYLE_OUT FONT_DIR NODE LAYOUT_JS
"""

import base64
import json
import os
import re
import subprocess
import sys

style_in, style_out, font_dir, node, layout_js = sys.argv[1:6]


def inline(match):
    name = match.group(1)
    with open(os.path.join(font_dir, name), 'rb') as f:
        data = base64.b64encode(f.read()).decode('ascii')
    return 'url("data:font/woff2;base64,%s")' % data


with open(style_in, encoding='utf-8') as f:
    text = f.read()
text, count = re.subn(r'url\("([A-Za-z0-9-]+\.woff2)"\)', inline, text)
if count == 0:
    sys.exit('inline_fonts.py: no font in %s' % style_in)


def px_in_rule(selector, prop):
    """A length in pixels that the sheet gives a rule: the window's frame
    and the menu bar are the sheet's own."""
    rule = re.search(r'(?m)^%s\s*\{([^}]*)\}' % re.escape(selector), text)
    # Pixels, or a bare 0.
    value = rule and re.search(r'(?<![-\w])%s:\s*(?:(\d+)px|(0)(?![\w.]))' % prop, rule.group(1))
    if not value:
        sys.exit('inline_fonts.py: no %s in pixels in the rule %s of %s' % (prop, selector, style_in))
    return int(value.group(1) or value.group(2))


def places(layout):
    frame = px_in_rule('.window', 'border')
    # The menu bar is the desktop's height, which the layout gives.
    menu = layout['menuBar']['height']
    if px_in_rule('.menubar', 'height') != menu:
        sys.exit('inline_fonts.py: the menu bar is %dpx high in %s, %dpx in the layout'
                 % (px_in_rule('.menubar', 'height'), style_in, menu))
    cw, ch = layout['client']
    width, height = cw + 2 * frame, menu + ch + 2 * frame
    box = lambda r: 'left: %dpx; top: %dpx; width: %dpx; height: %dpx;' % tuple(r)
    out = ['', '/* The window\'s places, from the game\'s layout (written by the build). */',
           '.window { left: max(16px, calc(50%% - %gpx)); top: max(16px, calc(50vh - %gpx)); }'
           % (width / 2, height / 2),
           # On whole pixels, as the page script puts it (where the browser
           # rounds in CSS): the table's picture is sharp from the first paint.
           '.window { left: max(16px, round(down, 50%% - %gpx, 1px)); top: max(16px, round(down, 50vh - %gpx, 1px)); }'
           % (width / 2, height / 2),
           # Its size too, not only its contents': a first paint that comes
           # while the document is still being read shows the whole window.
           '.window { width: %dpx; height: %dpx; }' % (width, height),
           '.client { width: %dpx; height: %dpx; }' % (cw, ch),
           '[data-name="PicBk"] { %s }' % box(layout['table']),
           '[data-name="PicBk"] > canvas, [data-name="PicBk"] .rack { width: %dpx; height: %dpx; }'
           % tuple(layout['tablePicture'])]
    # The menu bar's and the sunken borders' shades.
    shades = lambda border: ' '.join('--%s: %s;' % kv for kv in border.items())
    out.append('.menubar { background-color: %s; border-bottom-color: %s; }'
               % (layout['menuBar']['face'], layout['menuBar']['edge']))
    out[out.index('[data-name="PicBk"] { %s }' % box(layout['table']))] = (
        '[data-name="PicBk"] { %s padding: %dpx; %s }'
        % (box(layout['table']), layout['tableBorder'], shades(layout['tableBorderShades'])))
    # The balls' layer lies after the table's canvas, over it.
    out.append('[data-name="PicBk"] .balls { left: %dpx; top: %dpx; }' % (layout['tableBorder'], layout['tableBorder']))
    for key in ('info', 'shots', 'ballsLeft', 'clock', 'replay'):
        p = layout[key]
        # The text box where the desktop's is: a label's frame is a border;
        # the two counters are the sunken boxes, their border drawn inside
        # the padding.
        sunken = key in ('shots', 'ballsLeft')
        edge = 0 if sunken else layout['labelFrame']
        x, y, w, h = p['rect']
        tx, ty, tw, th = p['textBox']
        padding = (ty - y - edge, x + w - tx - tw - edge, y + h - ty - th - edge, tx - x - edge)
        extra = 'border-width: %dpx; padding: %dpx %dpx %dpx %dpx;' % ((edge,) + padding)
        if key == 'clock':
            extra += ' line-height: %dpx;' % th
        if sunken:
            extra += ' ' + shades(layout['counterBorder'])
        out.append('[data-name="%s"] { %s color: %s; background-color: %s; %s }'
                   % (p['name'], box(p['rect']), p['text'], layout['panelBackground'], extra))
    return '\n'.join(out) + '\n'


layout = json.loads(subprocess.run([node, layout_js], check=True, stdout=subprocess.PIPE, text=True).stdout)
text += places(layout)
with open(style_out, 'w', encoding='utf-8') as f:
    f.write(text)
