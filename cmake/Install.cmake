# cmake --install (./sidecar install PREFIX):
#   PREFIX/bin                 the five programs, the tools, sidecar-unit
#   PREFIX/share/sidecar       data/, assets/, packaging/ (session script,
#                              systemd user unit with PREFIX filled in)
#   PREFIX/lib/systemd/user    sidecar.service
# Programs and tools that are not part of this tree yet are skipped.
set(sidecar_install_targets
  CtrlMain TimerHandler OpeningRogo EndingRogo SoundRecorder
  sidecar-init sidecar-bus sidecar-check sidecar-log refdb logbook radiosim)
foreach(t ${sidecar_install_targets})
  if(TARGET ${t})
    install(TARGETS ${t} RUNTIME DESTINATION bin)
  endif()
endforeach()
install(PROGRAMS tools/unit.sh DESTINATION bin RENAME sidecar-unit)
install(DIRECTORY data/ DESTINATION share/sidecar/data
        PATTERN "*.py" EXCLUDE PATTERN "__pycache__" EXCLUDE)
install(DIRECTORY assets/ DESTINATION share/sidecar/assets)
install(FILES LICENSE NOTICE README.md DESTINATION share/doc/sidecar OPTIONAL)
install(PROGRAMS packaging/sidecar-x-session DESTINATION share/sidecar/packaging)
# The unit file names the prefix chosen at install time (--prefix).
install(CODE "
  set(dest \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  file(READ \"${PROJECT_SOURCE_DIR}/packaging/sidecar.service.in\" unit)
  string(REPLACE \"@PREFIX@\" \"\${CMAKE_INSTALL_PREFIX}\" unit \"\${unit}\")
  foreach(d share/sidecar/packaging lib/systemd/user)
    file(MAKE_DIRECTORY \"\${dest}/\${d}\")
    file(WRITE \"\${dest}/\${d}/sidecar.service\" \"\${unit}\")
    message(STATUS \"Installing: \${dest}/\${d}/sidecar.service\")
  endforeach()
  file(READ \"${PROJECT_SOURCE_DIR}/packaging/sidecar-x-session\" s)
  string(REPLACE \"@PREFIX@\" \"\${CMAKE_INSTALL_PREFIX}\" s \"\${s}\")
  file(WRITE \"\${dest}/share/sidecar/packaging/sidecar-x-session\" \"\${s}\")
  file(CHMOD \"\${dest}/share/sidecar/packaging/sidecar-x-session\" PERMISSIONS OWNER_READ OWNER_WRITE
       OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
")
