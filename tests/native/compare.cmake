# What the window "Sicherung vergleichen" shows for an outcome: its tree, rows, markers and texts.
list(APPEND TK_CORE_TESTS native/CompareViewTest.cpp)
