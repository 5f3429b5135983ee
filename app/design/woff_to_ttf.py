#!/usr/bin/env python3
"""Unwraps a WOFF or WOFF2 font into the plain TrueType file that Qt on Windows can load.

Usage: woff_to_ttf.py <input.woff> <output.ttf>. The font's tables stay as they are.
"""

import sys

from fontTools.ttLib import TTFont


def main():
    source, target = sys.argv[1:3]
    font = TTFont(source)
    font.flavor = None
    font.save(target)


if __name__ == "__main__":
    main()
