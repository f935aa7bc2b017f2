list(APPEND TK_PORTABLE_SOURCES logontask/LogonTaskRules.cpp)
list(APPEND TK_WIN_SOURCES logontask/LogonTaskApp.cpp logontask/TaskTemplate.cpp)
