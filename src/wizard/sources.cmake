# The program catalogue and the wizard's checks without Windows.
list(APPEND TK_PORTABLE_SOURCES wizard/Catalogue.cpp wizard/WizardRules.cpp)
# The catalogue read from its files on Windows, and its menu.
list(APPEND TK_WIN_SOURCES wizard/ProgramCatalogue.cpp)
