#!/usr/bin/env python3
"""Prints the MD5 of the fingerprinted parts of a generated header, found by their shapes
alone: the top-level enums, the constant-set and package structs, the vertex typedefs and the
vertex structs, in header order. Every definition of the header must be serialized."""
import hashlib
import re
import sys

PARTS = re.compile(
    r"^enum \w+ \{\n.*?\n\};\n"
    r"|^struct OMB_ALIGN_BEGIN\(16\) \w+ \{\n.*?\nstatic_assert\([^\n]*\n"
    r"|^struct \w+ \{\n(?:    static Primitives[^\n]*\n)?    typedef \w+ Consts_T;\n\};\n"
    r"|^struct \w+ : public ZhqShaderPackageInstanceView \{\n.*?\n\};\n"
    r"|^struct \w+ : public ZhqComputePackageInstanceView \{\n.*?\n\};\n\n"
    r"|^typedef VStruct [^\n]*\n"
    r"|\ntemplate<>\nstruct VStruct<.*?\n\};\n",
    re.S | re.M)

text = open(sys.argv[1], "rb").read().decode("ascii")
print(hashlib.md5("".join(m.group(0) for m in PARTS.finditer(text)).encode("ascii")).hexdigest())
