# The Debian package, made by CPack's DEB generator from what the install
# rules put under the prefix (scripts/package: a Release build, then cpack).
# No maintainer scripts: dpkg's triggers refresh the menu, icon and manual
# page caches.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sarvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # sarvane_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SARVANE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(SARVANE_GUI)
  # Qt's libraries only recommend the platform plugins, without which the
  # window cannot open; the Japanese texts of Qt's dialogs, a Japanese font and
  # xdg-open (opening the output folder) make it whole.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-noto-cjk | fonts-japanese-gothic, xdg-utils")
endif()
# The first line is the synopsis; CPack indents the rest and marks empty lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "lock PDF files with passwords, permissions and view limits
Sarvane writes locked copies of PDF files: an owner password, an optional
open password, RC4 or AES-256 encryption, and the operations a reader may
still do (print, copy, change, annotate, fill in forms). A copy can also get
a view limit, an expiry date and/or the one web address from which it may be
viewed, enforced by viewers that run the document's JavaScript.

The package holds the window (sarvane, in Japanese) and the command line
(sarvane-cli lock, info and rewrite).

SarvaneはPDFファイルの保護されたコピーを作ります。所有者パスワード、
閲覧パスワード、RC4またはAES-256の暗号化、読者に許す操作（印刷、
コピー、変更、注釈、フォーム入力）を設定できます。閲覧期限と閲覧を
許すWebアドレスも付けられます。ウィンドウ（sarvane）と端末用の
コマンド（sarvane-cli）を含みます。")

include(CPack)
