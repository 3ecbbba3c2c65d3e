# The installer's script: CPack's own NSIS template with the changes this program's installer
# needs, made at configure time from the template of the CMake that builds it. Each change names
# the text it replaces; a CMake whose template lacks it stops the configure rather than making
# an installer without the change.
set(velmora_nsis_source ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in)
set(velmora_nsis_dir ${CMAKE_BINARY_DIR}/nsis)
file(READ ${velmora_nsis_source} velmora_nsis)

function(velmora_nsis_replace from to)
  string(FIND "${velmora_nsis}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "CPack's NSIS template (${velmora_nsis_source}) lacks: ${from}")
  endif()
  string(REPLACE "${from}" "${to}" changed "${velmora_nsis}")
  set(velmora_nsis "${changed}" PARENT_SCOPE)
endfunction()

set(velmora_uninstall_key
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@")

# Two languages: Simplified Chinese, the program's own, on a Chinese system; English, the first
# and so the default, on any other.
string(REGEX REPLACE
       "  !insertmacro MUI_LANGUAGE \"English\"[^\n]*\n(  !insertmacro MUI_LANGUAGE \"[A-Za-z]+\"\n)+"
       "  !insertmacro MUI_LANGUAGE \"English\"\n  !insertmacro MUI_LANGUAGE \"SimpChinese\"\n"
       changed "${velmora_nsis}")
if(changed STREQUAL velmora_nsis)
  message(FATAL_ERROR "CPack's NSIS template (${velmora_nsis_source}) lacks its language list")
endif()
set(velmora_nsis "${changed}")
# The installer's own messages in both languages.
velmora_nsis_replace("\"@CPACK_NSIS_PACKAGE_NAME@ is already installed. $\\n$\\nDo you want to uninstall the old version before installing the new one?\""
                     "\"$(VELMORA_ALREADY_INSTALLED)\"")
# A silent install (/S) whose old uninstaller fails ends with an error instead of waiting for ever
# on a message box nobody sees.
velmora_nsis_replace("MessageBox MB_OK|MB_ICONSTOP \"Uninstall failed.\""
                     "MessageBox MB_OK|MB_ICONSTOP \"$(VELMORA_UNINSTALL_FAILED)\" /SD IDOK")
velmora_nsis_replace("  !insertmacro MUI_LANGUAGE \"SimpChinese\"\n"
                     "  !insertmacro MUI_LANGUAGE \"SimpChinese\"

  LangString VELMORA_ALREADY_INSTALLED \${LANG_ENGLISH} \"@CPACK_NSIS_PACKAGE_NAME@ is already installed. $\\n$\\nDo you want to uninstall the old version before installing the new one?\"
  LangString VELMORA_ALREADY_INSTALLED \${LANG_SIMPCHINESE} \"已安装 @CPACK_NSIS_PACKAGE_NAME@。$\\n$\\n要先卸载旧版本，再安装新版本吗？\"
  LangString VELMORA_UNINSTALL_FAILED \${LANG_ENGLISH} \"Uninstall failed.\"
  LangString VELMORA_UNINSTALL_FAILED \${LANG_SIMPCHINESE} \"卸载失败。\"
  LangString VELMORA_LICENCE_BOTTOM \${LANG_ENGLISH} \"If you accept the terms of the agreement, click I Agree to continue. You must accept the agreement to install @CPACK_NSIS_PACKAGE_NAME@.\"
  LangString VELMORA_LICENCE_BOTTOM \${LANG_SIMPCHINESE} \"如果你接受许可证的条款，请点击 [我接受(I)] 继续安装。你必须在接受后才能安装 @CPACK_NSIS_PACKAGE_NAME@。\"
")
# The stock Chinese text under the licence names a button "我同意" where the button reads "我接受".
velmora_nsis_replace("  @CPACK_NSIS_LICENSE_PAGE@\n"
                     "  !define MUI_LICENSEPAGE_TEXT_BOTTOM \"$(VELMORA_LICENCE_BOTTOM)\"
  @CPACK_NSIS_LICENSE_PAGE@
")
# The list of installed programs reads NoRepair and NoModify as numbers, and shows the size.
velmora_nsis_replace("  !include \"MUI.nsh\"" "  !include \"MUI.nsh\"\n  !include \"FileFunc.nsh\"")
velmora_nsis_replace("  Push \"NoRepair\"\n  Push \"1\"\n  Call ConditionalAddToRegistry"
                     "  WriteRegDWORD SHCTX \"${velmora_uninstall_key}\" \"NoRepair\" 1")
velmora_nsis_replace("  Push \"NoModify\"\n  Push \"1\"\n  Call ConditionalAddToRegistry"
                     "  WriteRegDWORD SHCTX \"${velmora_uninstall_key}\" \"NoModify\" 1")
velmora_nsis_replace("@CPACK_NSIS_EXTRA_INSTALL_COMMANDS@\n"
                     "@CPACK_NSIS_EXTRA_INSTALL_COMMANDS@
  \${GetSize} \"$INSTDIR\" \"/S=0K\" $0 $1 $2
  IntFmt $0 \"0x%08X\" $0
  WriteRegDWORD SHCTX \"${velmora_uninstall_key}\" \"EstimatedSize\" \"$0\"
")

# The old uninstaller runs in place (_?=), where it cannot delete itself: after it, its file and,
# once empty, its folder go too, or a reinstall into another folder (/D=) leaves them behind.
velmora_nsis_replace("  IfErrors uninst_failed inst\n"
                     "  IfErrors uninst_failed
  Delete \"$0\"
  RMDir \"$3\"
  Goto inst
")

# The uninstaller removes the program's key but left its parent, the vendor's, empty behind.
velmora_nsis_replace(
  "  DeleteRegKey /ifempty SHCTX \"Software\\@CPACK_PACKAGE_VENDOR@\\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@\"\n"
  "  DeleteRegKey /ifempty SHCTX \"Software\\@CPACK_PACKAGE_VENDOR@\\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@\"
  DeleteRegKey /ifempty SHCTX \"Software\\@CPACK_PACKAGE_VENDOR@\"
")

file(WRITE ${velmora_nsis_dir}/NSIS.template.in "${velmora_nsis}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${velmora_nsis_source})
list(PREPEND CPACK_MODULE_PATH ${velmora_nsis_dir})
