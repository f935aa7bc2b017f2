# The .reg parser: keys and typed values from both encodings, faults with their lines.
list(APPEND TK_CORE_TESTS native/RegParseTest.cpp)
