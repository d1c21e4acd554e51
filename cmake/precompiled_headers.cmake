# Windows', GoogleTest's and the standard library's headers, parsed once per target rather than
# once per source file: most of a translation unit's time here is spent in them.
function(zarvex_precompile target)
  target_precompile_headers(${target} PRIVATE
    <windows.h> <algorithm> <cstdint> <functional> <map> <memory> <string> <utility> <vector>)
endfunction()

function(zarvex_precompile_test target)
  target_precompile_headers(${target} PRIVATE
    <windows.h> <algorithm> <atomic> <cstdint> <functional> <map> <memory> <string> <thread> <utility>
    <vector> <gtest/gtest.h>)
endfunction()
