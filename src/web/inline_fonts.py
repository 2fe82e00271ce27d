"""Writes the page's style sheet with its fonts inside, as data: addresses:
a page opened from a file (file://) may not load fonts from beside it, and
one request fewer is one round trip fewer.

    python3 inline_fonts.py STYLE_IN STYLE_OUT FONT_DIR
"""

import base64
import os
import re
import sys

style_in, style_out, font_dir = sys.argv[1:4]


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
with open(style_out, 'w', encoding='utf-8') as f:
    f.write(text)
