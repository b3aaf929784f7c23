// Compiled only to precompile its target's headers (cmake/ZandrelBuildSpeed.cmake).
