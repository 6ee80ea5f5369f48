# Read by CTest after the discovered tests of skyvane_tests. The suites whose tests wait on real
# time for many seconds (the whole program and whole flights on the real clock, the readers'
# fault sequences, live traffic through the simulator stand-in, ...) get a cost of about the
# seconds their longest test takes, so CTest starts them first, the longest first. Started
# last, the longest of them would hold up a parallel run by a minute after every other test.
set(slow_suites
  WholeProgramTest 60
  WholeFlightTest 30
  LearnedSaveKillTest 25
  ByAircraft/TouchdownTest 20
  WeatherReaderTest 20
  TrafficReaderTest 20
  LiveTrafficTest 15
  ParkApfLoadingTest 10
  LiveryWalk 8
  ProgramTest 7)
foreach(test IN LISTS skyvane_tests_TESTS)
  string(REGEX REPLACE "\\..*" "" suite "${test}")
  list(FIND slow_suites "${suite}" at)
  if(at GREATER_EQUAL 0)
    math(EXPR at "${at} + 1")
    list(GET slow_suites ${at} cost)
    set_tests_properties("${test}" PROPERTIES COST ${cost})
  endif()
endforeach()
