# Run by `cmake --install` and by CPack right after the program is
# installed, with the dulmar_* settings the build wrote before it.
set(program "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${dulmar_program_dir}/dulmar")

# strip keeps the compiler's identification in .comment; Debian's packages
# carry none.
if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND "${dulmar_objcopy}" --remove-section=.comment "${program}"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()

# The desktop entry starts the program by its full path, under whatever
# prefix it is installed to.
file(READ "${dulmar_desktop_entry}" entry)
string(REGEX REPLACE "\nExec=dulmar( |\n)" "\nExec=${CMAKE_INSTALL_PREFIX}/${dulmar_program_dir}/dulmar\\1"
       entry "${entry}")
if(NOT entry MATCHES "\nExec=/")
  message(FATAL_ERROR "${dulmar_desktop_entry} has no line Exec=dulmar to complete")
endif()
get_filename_component(name "${dulmar_desktop_entry}" NAME)
file(WRITE "${dulmar_stage_dir}/${name}" "${entry}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${dulmar_applications_dir}" TYPE FILE
     FILES "${dulmar_stage_dir}/${name}")
