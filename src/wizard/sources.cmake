# The program catalogue and the wizard's checks without Windows.
list(APPEND TK_PORTABLE_SOURCES wizard/Catalogue.cpp wizard/WizardRules.cpp)
