// Empty: its library only builds the tests' precompiled header (ZelmoraPch.cmake).
