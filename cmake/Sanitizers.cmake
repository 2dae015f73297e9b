# CORVANTO_SANITIZER selects one sanitizer build: "address" (with UndefinedBehaviorSanitizer) or "thread".
set(CORVANTO_SANITIZER "" CACHE STRING "address or thread; empty for none")

if(CORVANTO_SANITIZER STREQUAL "address")
  # vptr is off: JavaScriptCore is built without RTTI and releases its shared_ptrs through the
  # executable's instrumented copy of libstdc++'s inline code, which the check then misreads.
  set(_sanitizer_flags -fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(CORVANTO_SANITIZER STREQUAL "thread")
  set(_sanitizer_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT CORVANTO_SANITIZER STREQUAL "")
  message(FATAL_ERROR "CORVANTO_SANITIZER must be address, thread or empty, not ${CORVANTO_SANITIZER}")
endif()

if(_sanitizer_flags)
  add_compile_options(${_sanitizer_flags})
  add_link_options(${_sanitizer_flags})
endif()
