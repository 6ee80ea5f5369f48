# Read by CTest after the discovered tests of skyvane_tests: the suites whose tests wait on
# real time for many seconds (whole flights and the whole program on the real clock, the
# readers' fault sequences, the live traffic through the simulator stand-in) cost more, so
# CTest starts them first. Started last, the longest of them would hold up a parallel run
# by a minute after every other test had ended.
foreach(test IN LISTS skyvane_tests_TESTS)
  if(test MATCHES "^(WholeProgramTest|WholeFlightTest|WeatherReaderTest|TrafficReaderTest|LiveTrafficTest|ParkApfLoadingTest|LiveryWalk|ProgramTest)\\.")
    set_tests_properties("${test}" PROPERTIES COST 1000)
  endif()
endforeach()
