list(APPEND TK_CORE_TESTS native/ScheduleTest.cpp)
