#!/usr/bin/env python3
"""Copies the program's settings file, storing the master code as a salted hash.

usage: mastercode.py SOURCE TARGET

The [SignIn] MasterCode value of SOURCE, when it is a plain code, is written to TARGET in
the stored form of the program's passwords (PBKDF2-HMAC-SHA256 of the code in upper case,
"pbkdf2-sha256$<iterations>$<salt>$<hash>", base64), so the program folder never holds
the code itself. An empty value (no master code) and a value already hashed are copied.
"""
import base64
import hashlib
import os
import sys

ITERATIONS = 210000
PREFIX = "pbkdf2-sha256"


def hashed(code):
    salt = os.urandom(16)
    digest = hashlib.pbkdf2_hmac("sha256", code.strip().upper().encode("utf-8"), salt, ITERATIONS, 32)
    return "%s$%d$%s$%s" % (PREFIX, ITERATIONS, base64.b64encode(salt).decode(), base64.b64encode(digest).decode())


def main(source, target):
    section = None
    out = []
    with open(source, encoding="utf-8") as f:
        for line in f:
            stripped = line.strip()
            if stripped.startswith("[") and stripped.endswith("]"):
                section = stripped[1:-1]
            elif section == "SignIn" and stripped.startswith("MasterCode="):
                value = stripped[len("MasterCode="):].strip()
                if value and not value.startswith(PREFIX + "$"):
                    line = "MasterCode=%s\n" % hashed(value)
            out.append(line)
    temp = target + ".tmp"
    with open(temp, "w", encoding="utf-8") as f:
        f.writelines(out)
    os.replace(temp, target)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
