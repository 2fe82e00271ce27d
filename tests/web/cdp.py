"""The page tests' first name for the browser client, which now lives in
tests/support/browsers.py for the tests and the benchmarks alike: checks
written against this name keep working (Browser is Chromium here)."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from browsers import *  # noqa: E402,F401,F403
from browsers import Chromium as Browser  # noqa: E402,F401
from browsers import ProtocolError as CdpError  # noqa: E402,F401
import browsers as _browsers  # noqa: E402

CHROMIUM_FLAGS = _browsers.Chromium.FLAGS


def need(web_dir):
    _browsers.need("chromium", web_dir)
