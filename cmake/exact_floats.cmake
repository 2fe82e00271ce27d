# The flags that make the rules exact on every processor, all of them here
# (cmake/build_flags.cmake puts them on the project's targets).
# Every stored float must come out bit for bit as the rules say, so that a
# game (a recording, a bug report, the page against the driver) plays the
# same on x86-64, ARM, 32-bit x86 and WebAssembly:
#
# -ffp-contract=off   BallX + VelX * 0.8 is two roundings, never one fused
#                     multiply-add; GCC fuses by default wherever the
#                     processor has the instruction (64-bit ARM does).
# -msse2 -mfpmath=sse on 32-bit x86 only: the x87 unit keeps intermediate
#                     values in 80-bit registers and rounds them to float or
#                     double only when the compiler happens to store them;
#                     SSE2 rounds every operation to its type, as the other
#                     processors do. Such a build needs a processor with
#                     SSE2 (any x86 of this century).
#
# Then the compiler must say that it evaluates floats in their own type
# (FLT_EVAL_METHOD 0); a target where it does not is refused here rather
# than built into a game that drifts from everyone else's.
include(CheckCXXSourceCompiles)
set(DULMAR_EXACT_FLOAT_FLAGS -ffp-contract=off)
# Quiet: on any other target this test "fails", which is no error.
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles("
#if !defined(__i386__)
#error not 32-bit x86
#endif
int main() {}" DULMAR_TARGET_X86_32)
unset(CMAKE_REQUIRED_QUIET)
if(DULMAR_TARGET_X86_32)
  message(STATUS "32-bit x86: floats through SSE2")
  list(APPEND DULMAR_EXACT_FLOAT_FLAGS -msse2 -mfpmath=sse)
endif()

list(JOIN DULMAR_EXACT_FLOAT_FLAGS " " CMAKE_REQUIRED_FLAGS)
set(flags "${CMAKE_REQUIRED_FLAGS}")
check_cxx_source_compiles("
#if !defined(__FLT_EVAL_METHOD__) || __FLT_EVAL_METHOD__ != 0
#error floats are evaluated in a wider type
#endif
int main() {}" DULMAR_FLOATS_IN_OWN_TYPE)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT DULMAR_FLOATS_IN_OWN_TYPE)
  message(FATAL_ERROR
    "This compiler and target evaluate floating-point arithmetic in a wider type "
    "than float and double (FLT_EVAL_METHOD is not 0), even with "
    "'${flags}': the game would not play the same as on other "
    "processors. Build for a target with SSE2 or another IEEE floating-point unit.")
endif()
