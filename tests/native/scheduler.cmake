list(APPEND TK_CORE_TESTS native/SchedulerTickTest.cpp)
