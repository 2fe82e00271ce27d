#!/usr/bin/env python3
"""offline_worker.py TEMPLATE WEB_DIR FILE...: writes WEB_DIR/sw.js from
TEMPLATE, keeping FILE... (paths inside WEB_DIR) in a cache named by a
hash of their names and bytes: a changed file is a new version of the page,
and so a new service worker."""

import hashlib
import json
import os
import sys


def main():
    template, web_dir, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    digest = hashlib.sha256()
    for name in files:
        with open(os.path.join(web_dir, name), "rb") as f:
            data = f.read()
        digest.update(name.encode() + b"\0" + str(len(data)).encode() + b"\0" + data)
    with open(template) as f:
        text = f.read()
    text = text.replace("@HASH@", digest.hexdigest()[:16]).replace("@FILES@", json.dumps(files))
    # Shipped without the comments and indentation that are for its readers,
    # as the page's scripts are (strip_script.py).
    if any(line.count("`") % 2 for line in text.splitlines()):
        sys.exit("offline_worker.py: %s has a template literal over several lines" % template)
    text = "".join(line.strip() + "\n" for line in text.splitlines()
                   if line.strip() and not line.strip().startswith("//"))
    with open(os.path.join(web_dir, "sw.js"), "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
