# What the program keeps in the registry: its settings, the backup jobs and the names of both.
list(APPEND TK_PORTABLE_SOURCES store/JobRecord.cpp store/SettingsRules.cpp)
list(APPEND TK_WIN_SOURCES store/JobSave.cpp store/JobStore.cpp store/SettingsStore.cpp)
