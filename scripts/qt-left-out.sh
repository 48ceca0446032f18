# What the Windows build of Qt leaves out, sourced by scripts/windows.sh: parts of
# Qt that the game, its dialogs (QInputDialog, QMessageBox) and its tests never
# use, and that took about a sixth of the build. What stays in
# though unused is what Qt's own sources need: the Windows styles draw tab bars and
# item views, Qt Widgets' compatibility code names the main window's bars, and its
# module header the file system model.
# shellcheck shell=bash
qt_left_out=(
    # Modules and their plugins.
    -no-dbus -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-concurrent
    -no-feature-xml
    # Core and Gui: documents, images and system services the game has no use for.
    -no-feature-gestures -no-feature-sharedmemory -no-feature-systemsemaphore -no-feature-pdf
    -no-feature-textodfwriter -no-feature-textmarkdownreader -no-feature-textmarkdownwriter
    -no-feature-movie -no-feature-systemtrayicon -no-feature-undocommand
    -no-feature-whatsthis -no-feature-jpeg -no-feature-gif -no-feature-ico -no-feature-imageformat_ppm
    -no-feature-imageformat_xbm
    # Widgets other than the window's, the dialogs' and what they are made of.
    -no-feature-graphicsview -no-feature-mdiarea -no-feature-dockwidget -no-feature-toolbox
    -no-feature-calendarwidget -no-feature-datetimeedit -no-feature-dial -no-feature-lcdnumber
    -no-feature-fontcombobox -no-feature-fontdialog -no-feature-colordialog -no-feature-filedialog
    -no-feature-fscompleter -no-feature-wizard -no-feature-errormessage -no-feature-progressdialog
    -no-feature-undoview -no-feature-columnview -no-feature-treewidget -no-feature-tablewidget
    -no-feature-listwidget -no-feature-datawidgetmapper
    -no-feature-keysequenceedit -no-feature-splashscreen -no-feature-commandlinkbutton
    -no-feature-statusbar
    -no-feature-splitter -no-feature-textbrowser -no-feature-syntaxhighlighter
    -no-feature-scroller -no-feature-sizegrip
    # Style sheets: the game colours its controls through their palettes.
    -no-feature-style-stylesheet
)
