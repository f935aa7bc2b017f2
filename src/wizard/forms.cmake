list(APPEND TK_WIN_SOURCES
  wizard/UnitWizard.cpp
  wizard/UnitKeys.cpp
  wizard/WizardPictures.cpp
)
