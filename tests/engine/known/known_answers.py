#!/usr/bin/env python3
"""Prints the known answers that the engine's file and cipher tests compare with.

Run by hand (python3 tests/engine/known/known_answers.py); its output was pasted
into the tests. It shares no code with the engine: Blowfish comes from the
Python `cryptography` package (OpenSSL underneath), base64 from the standard
library, and the checksums and the XML escape rule are written out here from
the file descriptions.
"""
import base64
import struct

from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish
from cryptography.hazmat.primitives.ciphers import Cipher, modes

FALLBACK_KEY = "Vt7qLm2XoRk9"
SUFFIX = "Q4Z"


def key_bytes(key_text):
    """The 9 key bytes: the text completed or cut to 12 characters with the
    fallback key, its last three characters replaced by the suffix, decoded."""
    if len(key_text) != 12:
        key_text = (key_text + FALLBACK_KEY)[:12]
    return base64.b64decode(key_text[:9] + SUFFIX)


def seal(key_text, plain):
    """Blowfish ECB with n bytes of value n appended (1..8)."""
    pad = 8 - len(plain) % 8
    enc = Cipher(Blowfish(key_bytes(key_text)), modes.ECB()).encryptor()
    return enc.update(plain + bytes([pad]) * pad) + enc.finalize()


def c_hex(data):
    return "".join("\\x%02X" % b for b in data)


print("== cipher: key text, plain, sealed base64")
for key, plain in [("Qm9yZWFsaXM=", b"Hello, marble!"), ("k", b"12345678"), ("", b""),
                   ("AbCdEfGhIjKlMnOp", b"\x00\xff\x80 seven\x01")]:
    print(repr(key), key_bytes(key).hex(), repr(plain), base64.b64encode(seal(key, plain)).decode())

print("== legacy preference file (key Qm9yZWFsaXM=)")
inner = ('<install zninstallkey="/OPT/GAME/"><u music="70"/><u name="Zo\u00eb"/></install>').encode("utf-8")
signed_sum = 0
unsigned_sum = 0
for i, b in enumerate(inner):
    signed = b - 256 if b > 127 else b
    signed_sum ^= (signed << (8 * (i % 4))) & 0xFFFFFFFF
    unsigned_sum ^= b << (8 * (i % 4))
as_int32 = signed_sum - (1 << 32) if signed_sum >= 1 << 31 else signed_sum
assert signed_sum != unsigned_sum  # the fixture tells the two readings apart
print("inner", inner)
print("sealed", base64.b64encode(seal("Qm9yZWFsaXM=", inner)).decode())
print("checksum", as_int32, "(unsigned bytes would give %d)" % unsigned_sum)

print("== high-score file (key Qm9yZWFsaXM=)")
text = b'<?xml version="1.0"?>\n<score name="t"><row rank="1" score="4711" submit="0" name="Ann"/></score>\x00'
body = seal("Qm9yZWFsaXM=", text)
file_sum = 0
for i, b in enumerate(body):
    file_sum ^= b << (8 * (i % 4))
image = body + seal("Qm9yZWFsaXM=", struct.pack("<I", file_sum))
print("checksum %08x" % file_sum)
for at in range(0, len(image), 32):
    print('"%s"' % c_hex(image[at:at + 32]))

print("== XML escape of the bytes 1..255, one after the other")
out = []
for b in range(1, 256):
    signed = b - 256 if b > 127 else b
    if signed < 32:
        out.append("&#%d;" % b)
    else:
        out.append({"&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&apos;"}.get(chr(b), chr(b)))
escaped = "".join(out)
for at in range(0, len(escaped), 96):
    print('"%s"' % escaped[at:at + 96].replace("\\", "\\\\").replace('"', '\\"'))
