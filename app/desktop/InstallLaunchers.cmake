# Runs at install time: writes the desktop entry and the user unit for the installed
# ${CMAKE_INSTALL_PREFIX}/bin/corvanto and installs them (file(INSTALL) honours DESTDIR).
set(program "${CMAKE_INSTALL_PREFIX}/bin/corvanto")

# freedesktop.org desktop entry format, "The Exec key": a quoted argument escapes `"`, "`", "$" and "\"
# with a backslash, a literal "%" is "%%", and the value as a string escapes "\" once more.
set(quoted "${program}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
foreach(reserved "\"" "`" "$")
  string(REPLACE "${reserved}" "\\${reserved}" quoted "${quoted}")
endforeach()
string(REPLACE "%" "%%" quoted "${quoted}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
set(CORVANTO_DESKTOP_EXEC "\"${quoted}\"")

# systemd.service(5), "Command lines": double quotes group, "\" escapes, "%" starts a
# specifier and is doubled; variables are not expanded in the program's own path.
set(quoted "${program}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "\"" "\\\"" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
set(CORVANTO_UNIT_EXEC "\"${quoted}\"")

configure_file("${CORVANTO_DESKTOP_SOURCE}/com.kesti.corvanto.desktop.in"
               "${CORVANTO_DESKTOP_STAGING}/com.kesti.corvanto.desktop" @ONLY)
configure_file("${CORVANTO_DESKTOP_SOURCE}/corvanto.service.in"
               "${CORVANTO_DESKTOP_STAGING}/corvanto.service" @ONLY)
file(INSTALL "${CORVANTO_DESKTOP_STAGING}/com.kesti.corvanto.desktop"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications")
file(INSTALL "${CORVANTO_DESKTOP_STAGING}/corvanto.service"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/user")
