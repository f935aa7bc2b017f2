list(APPEND TK_CORE_TESTS native/CatalogueTest.cpp native/WizardRulesTest.cpp)
