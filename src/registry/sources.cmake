# Registry key accessor: the portable rules, and TRegistry on top of the Windows registry API.
list(APPEND TK_PORTABLE_SOURCES registry/RegistryRules.cpp)
list(APPEND TK_WIN_SOURCES registry/RegistryEx.cpp)
