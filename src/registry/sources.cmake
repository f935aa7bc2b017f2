# Registry key accessor: the portable rules, and TRegistry on top of the Windows registry API.
# The lazily read key tree of the browser and the key picker, and how values are shown.
list(APPEND TK_PORTABLE_SOURCES registry/RegistryRules.cpp registry/ValueText.cpp)
list(APPEND TK_WIN_SOURCES registry/RegistryEx.cpp registry/RegKeyTree.cpp)
