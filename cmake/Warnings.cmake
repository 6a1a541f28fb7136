# Warning sets shared by every target. The card model additionally gets -Wconversion: most of
# its work is byte arithmetic, where a silent narrowing is a real bug.
add_library(quillbox_warnings INTERFACE)
target_compile_options(quillbox_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
if(QUILLBOX_WERROR)
    target_compile_options(quillbox_warnings INTERFACE -Werror)
endif()

add_library(quillbox_model_warnings INTERFACE)
target_link_libraries(quillbox_model_warnings INTERFACE quillbox_warnings)
target_compile_options(quillbox_model_warnings INTERFACE -Wconversion -Wsign-conversion)
