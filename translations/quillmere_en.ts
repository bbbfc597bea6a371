<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Defaults</name>
    <message>
        <source>Contents</source>
        <translation>Contents</translation>
    </message>
    <message>
        <source>see [Title No.]</source>
        <translation>see [Title No.]</translation>
    </message>
    <message>
        <source>Addenda</source>
        <translation>Addenda</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
</context>
<context>
    <name>Files</name>
    <message>
        <source>Cannot open %1: %2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
    <message>
        <source>%1: damaged system information (a record runs past the end of the file)</source>
        <translation>%1: damaged system information (a record runs past the end of the file)</translation>
    </message>
    <message>
        <source>Cannot create %1</source>
        <translation>Cannot create %1</translation>
    </message>
    <message>
        <source>Cannot copy %1 into the work folder: %2</source>
        <translation>Cannot copy %1 into the work folder: %2</translation>
    </message>
    <message>
        <source>Cannot open file &quot;%1&quot;. %2</source>
        <translation>Cannot open file &quot;%1&quot;. %2</translation>
    </message>
    <message>
        <source>Cannot read file &quot;%1&quot;. %2</source>
        <translation>Cannot read file &quot;%1&quot;. %2</translation>
    </message>
    <message>
        <source>Cannot create file &quot;%1&quot;. %2</source>
        <translation>Cannot create file &quot;%1&quot;. %2</translation>
    </message>
    <message>
        <source>Cannot write file &quot;%1&quot;. %2</source>
        <translation>Cannot write file &quot;%1&quot;. %2</translation>
    </message>
    <message>
        <source>%1: a folder, not a help file</source>
        <translation>%1: a folder, not a help file</translation>
    </message>
    <message>
        <source>%1: cannot be opened (%2)</source>
        <translation>%1: cannot be opened (%2)</translation>
    </message>
    <message>
        <source>%1: not a compiled help file</source>
        <translation>%1: not a compiled help file</translation>
    </message>
    <message>
        <source>Cannot create %1: %2</source>
        <translation>Cannot create %1: %2</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>Cannot create a work folder in %1: %2</source>
        <translation>Cannot create a work folder in %1: %2</translation>
    </message>
    <message>
        <source>Cannot write the document &quot;%1&quot;: the file cannot be created.</source>
        <translation>Cannot write the document &quot;%1&quot;: the file cannot be created.</translation>
    </message>
    <message>
        <source>Cannot write the document &quot;%1&quot;: writing failed.</source>
        <translation>Cannot write the document &quot;%1&quot;: writing failed.</translation>
    </message>
    <message>
        <source>cannot be opened (%1)</source>
        <translation>cannot be opened (%1)</translation>
    </message>
    <message>
        <source>cannot be read (%1)</source>
        <translation>cannot be read (%1)</translation>
    </message>
    <message>
        <source>truncated (the file ends before its data does)</source>
        <translation>truncated (the file ends before its data does)</translation>
    </message>
    <message>
        <source>not a compiled help file</source>
        <translation>not a compiled help file</translation>
    </message>
    <message>
        <source>damaged (invalid headers or directory)</source>
        <translation>damaged (invalid headers or directory)</translation>
    </message>
    <message>
        <source>damaged (compressed data cannot be unpacked)</source>
        <translation>damaged (compressed data cannot be unpacked)</translation>
    </message>
    <message>
        <source>too large to read (out of memory)</source>
        <translation>too large to read (out of memory)</translation>
    </message>
    <message>
        <source>cannot be read (error %1)</source>
        <translation>cannot be read (error %1)</translation>
    </message>
    <message>
        <source>The page could not be parsed.</source>
        <translation>The page could not be parsed.</translation>
    </message>
    <message>
        <source>This file could not be found.
(%1)</source>
        <translation>This file could not be found.
(%1)</translation>
    </message>
    <message>
        <source>Word experienced an error trying to open the file.
%1</source>
        <translation>Word experienced an error trying to open the file.
%1</translation>
    </message>
</context>
<context>
    <name>Job</name>
    <message>
        <source>Failed.</source>
        <translation>Failed.</translation>
    </message>
    <message>
        <source>Decompiling...</source>
        <translation>Decompiling...</translation>
    </message>
    <message>
        <source>The help file has no table of contents and no default topic: nothing to convert.</source>
        <translation>The help file has no table of contents and no default topic: nothing to convert.</translation>
    </message>
    <message>
        <source>Analyzing...</source>
        <translation>Analyzing...</translation>
    </message>
    <message>
        <source>Preparing to distill pages...</source>
        <translation>Preparing to distill pages...</translation>
    </message>
    <message>
        <source>Distilling pages...</source>
        <translation>Distilling pages...</translation>
    </message>
    <message>
        <source>Opening the document...</source>
        <translation>Opening the document...</translation>
    </message>
    <message>
        <source>Done.</source>
        <translation>Done.</translation>
    </message>
    <message>
        <source>Launching Word...</source>
        <translation>Launching Word...</translation>
    </message>
    <message>
        <source>Word launched.</source>
        <translation>Word launched.</translation>
    </message>
    <message>
        <source>Creating document...</source>
        <translation>Creating document...</translation>
    </message>
    <message>
        <source>Updating TOC...</source>
        <translation>Updating TOC...</translation>
    </message>
    <message>
        <source>Saving the document...</source>
        <translation>Saving the document...</translation>
    </message>
    <message>
        <source>Creating cover...</source>
        <translation>Creating cover...</translation>
    </message>
    <message>
        <source>Creating TOC...</source>
        <translation>Creating TOC...</translation>
    </message>
    <message>
        <source>Processing (%1 of %2) %3...</source>
        <translation>Processing (%1 of %2) %3...</translation>
    </message>
    <message>
        <source>Resizing inline Shapes...</source>
        <translation>Resizing inline Shapes...</translation>
    </message>
    <message>
        <source>Resizing inline Shapes (%1 of %2)...</source>
        <translation>Resizing inline Shapes (%1 of %2)...</translation>
    </message>
    <message>
        <source>Header and footer...</source>
        <translation>Header and footer...</translation>
    </message>
    <message>
        <source>Cannot create the folder %1: %2</source>
        <translation>Cannot create the folder %1: %2</translation>
    </message>
    <message>
        <source>&quot;%1 access denied! It probably has been opened. Please close it and retry.</source>
        <translation>&quot;%1 access denied! It probably has been opened. Please close it and retry.</translation>
    </message>
    <message>
        <source>The document was not saved: %1 is in use.</source>
        <translation>The document was not saved: %1 is in use.</translation>
    </message>
    <message>
        <source>LibreOffice was stopped: the conversion was cancelled.</source>
        <translation>LibreOffice was stopped: the conversion was cancelled.</translation>
    </message>
    <message>
        <source>LibreOffice did not finish within %1 s and was stopped.</source>
        <translation>LibreOffice did not finish within %1 s and was stopped.</translation>
    </message>
    <message>
        <source>LibreOffice failed (exit status %1): %2</source>
        <translation>LibreOffice failed (exit status %1): %2</translation>
    </message>
    <message>
        <source>LibreOffice could not convert the document: %1</source>
        <translation>LibreOffice could not convert the document: %1</translation>
    </message>
    <message>
        <source>Creating index...</source>
        <translation>Creating index...</translation>
    </message>
    <message>
        <source>The table of contents and the index get their page numbers when the document is opened in Word (to have them filled in here, install LibreOffice: package %1).</source>
        <translation>The table of contents and the index get their page numbers when the document is opened in Word (to have them filled in here, install LibreOffice: package %1).</translation>
    </message>
    <message>
        <source>Laying out pages for the contents&apos; page numbers (LibreOffice)...</source>
        <translation>Laying out pages for the contents&apos; page numbers (LibreOffice)...</translation>
    </message>
    <message>
        <source>The table of contents and the index have no page numbers: %1</source>
        <translation>The table of contents and the index have no page numbers: %1</translation>
    </message>
    <message>
        <source>The table of contents and the index have no page numbers: the layout did not report them.</source>
        <translation>The table of contents and the index have no page numbers: the layout did not report them.</translation>
    </message>
    <message>
        <source>Saving as %1 needs LibreOffice, which is not installed (package %2).</source>
        <translation>Saving as %1 needs LibreOffice, which is not installed (package %2).</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>cannot write %1</source>
        <translation>cannot write %1</translation>
    </message>
    <message>
        <source>Turns a compiled HTML Help file into a Word document.</source>
        <translation>Turns a compiled HTML Help file into a Word document.</translation>
    </message>
    <message>
        <source>help file to put in the source field</source>
        <translation>help file to put in the source field</translation>
    </message>
    <message>
        <source>convert unattended to OUT, then quit</source>
        <translation>convert unattended to OUT, then quit</translation>
    </message>
    <message>
        <source>save a picture of the window to FILE</source>
        <translation>save a picture of the window to FILE</translation>
    </message>
    <message>
        <source>one help file at most</source>
        <translation>one help file at most</translation>
    </message>
    <message>
        <source>nothing to convert: name a help file and an output</source>
        <translation>nothing to convert: name a help file and an output</translation>
    </message>
</context>
<context>
    <name>qm::app::TfrmAbout</name>
    <message>
        <source>Copyright © Korvane. Turns compiled HTML Help files into Word documents.</source>
        <translation>Copyright © Korvane. Turns compiled HTML Help files into Word documents.</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
</context>
<context>
    <name>qm::app::TfrmMain</name>
    <message>
        <source>[Automatic]</source>
        <translation>[Automatic]</translation>
    </message>
    <message>
        <source>Help file:</source>
        <translation>Help file:</translation>
    </message>
    <message>
        <source>Word document:</source>
        <translation>Word document:</translation>
    </message>
    <message>
        <source>Document title:</source>
        <translation>Document title:</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>Page setup</source>
        <translation>Page setup</translation>
    </message>
    <message>
        <source>Letter</source>
        <translation>Letter</translation>
    </message>
    <message>
        <source>Tabloid</source>
        <translation>Tabloid</translation>
    </message>
    <message>
        <source>Legal</source>
        <translation>Legal</translation>
    </message>
    <message>
        <source>Custom size...</source>
        <translation>Custom size...</translation>
    </message>
    <message>
        <source>Paper size:</source>
        <translation>Paper size:</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation>Width:</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation>Height:</translation>
    </message>
    <message>
        <source>Margins (mm):</source>
        <translation>Margins (mm):</translation>
    </message>
    <message>
        <source>Top:</source>
        <translation>Top:</translation>
    </message>
    <message>
        <source>Bottom:</source>
        <translation>Bottom:</translation>
    </message>
    <message>
        <source>Left:</source>
        <translation>Left:</translation>
    </message>
    <message>
        <source>Right:</source>
        <translation>Right:</translation>
    </message>
    <message>
        <source>Elements</source>
        <translation>Elements</translation>
    </message>
    <message>
        <source>Cover</source>
        <translation>Cover</translation>
    </message>
    <message>
        <source>Header</source>
        <translation>Header</translation>
    </message>
    <message>
        <source>Footer</source>
        <translation>Footer</translation>
    </message>
    <message>
        <source>Table of contents</source>
        <translation>Table of contents</translation>
    </message>
    <message>
        <source>Levels shown:</source>
        <translation>Levels shown:</translation>
    </message>
    <message>
        <source>Caption:</source>
        <translation>Caption:</translation>
    </message>
    <message>
        <source>Enhancements</source>
        <translation>Enhancements</translation>
    </message>
    <message>
        <source>Add title numbers</source>
        <translation>Add title numbers</translation>
    </message>
    <message>
        <source>Add hints after hyperlinks</source>
        <translation>Add hints after hyperlinks</translation>
    </message>
    <message>
        <source>Hint format:</source>
        <translation>Hint format:</translation>
    </message>
    <message>
        <source>Continuous</source>
        <translation>Continuous</translation>
    </message>
    <message>
        <source>For first-level topics</source>
        <translation>For first-level topics</translation>
    </message>
    <message>
        <source>For every topic</source>
        <translation>For every topic</translation>
    </message>
    <message>
        <source>Start new page:</source>
        <translation>Start new page:</translation>
    </message>
    <message>
        <source>Pages outside the contents</source>
        <translation>Pages outside the contents</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Discard</translation>
    </message>
    <message>
        <source>Integrate</source>
        <translation>Integrate</translation>
    </message>
    <message>
        <source>Heading:</source>
        <translation>Heading:</translation>
    </message>
    <message>
        <source>Appendix</source>
        <translation>Appendix</translation>
    </message>
    <message>
        <source>Pages only</source>
        <translation>Pages only</translation>
    </message>
    <message>
        <source>Bookmarks and pages</source>
        <translation>Bookmarks and pages</translation>
    </message>
    <message>
        <source>Thumbnails and pages</source>
        <translation>Thumbnails and pages</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>Fit window</source>
        <translation>Fit window</translation>
    </message>
    <message>
        <source>Fit width</source>
        <translation>Fit width</translation>
    </message>
    <message>
        <source>Fit visible</source>
        <translation>Fit visible</translation>
    </message>
    <message>
        <source>Zoom (100%)</source>
        <translation>Zoom (100%)</translation>
    </message>
    <message>
        <source>Single page</source>
        <translation>Single page</translation>
    </message>
    <message>
        <source>Continuous facing</source>
        <translation>Continuous facing</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>Convert</translation>
    </message>
    <message>
        <source>&amp;Project</source>
        <translation>&amp;Project</translation>
    </message>
    <message>
        <source>Load the initial settings</source>
        <translation>Load the initial settings</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Help files (*.chm)</source>
        <translation>Help files (*.chm)</translation>
    </message>
    <message>
        <source>Word documents (*.docx)</source>
        <translation>Word documents (*.docx)</translation>
    </message>
    <message>
        <source>Word 97-2003 documents (*.doc)</source>
        <translation>Word 97-2003 documents (*.doc)</translation>
    </message>
    <message>
        <source>The help file %1 is not installed with the program.</source>
        <translation>The help file %1 is not installed with the program.</translation>
    </message>
    <message>
        <source>No program to read help files is installed. Install the package xchm (sudo apt install xchm) and choose Help again.
The help file is %1.</source>
        <translation>No program to read help files is installed. Install the package xchm (sudo apt install xchm) and choose Help again.
The help file is %1.</translation>
    </message>
    <message>
        <source>LibreOffice has not been installed (Debian package libreoffice-writer-nogui), so a .doc, .odt or .pdf document cannot be written. Unable to continue.
Choose a .docx name, or install LibreOffice.</source>
        <translation>LibreOffice has not been installed (Debian package libreoffice-writer-nogui), so a .doc, .odt or .pdf document cannot be written. Unable to continue.
Choose a .docx name, or install LibreOffice.</translation>
    </message>
    <message>
        <source>Index from the help file&apos;s keywords</source>
        <translation>Index from the help file&apos;s keywords</translation>
    </message>
    <message>
        <source>Print pages the contents repeat in full</source>
        <translation>Print pages the contents repeat in full</translation>
    </message>
    <message>
        <source>Panes:</source>
        <translation>Panes:</translation>
    </message>
    <message>
        <source>Magnification:</source>
        <translation>Magnification:</translation>
    </message>
    <message>
        <source>Page layout:</source>
        <translation>Page layout:</translation>
    </message>
</context>
<context>
    <name>qm::app::TfrmProgress</name>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>These pages could not be converted:</source>
        <translation>These pages could not be converted:</translation>
    </message>
    <message>
        <source>The document is being written.</source>
        <translation>The document is being written.</translation>
    </message>
    <message>
        <source>The document is being written to %1</source>
        <translation>The document is being written to %1</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Cannot open %1: no program is set to open it.</source>
        <translation>Cannot open %1: no program is set to open it.</translation>
    </message>
    <message>
        <source>The document was written to %1</source>
        <translation>The document was written to %1</translation>
    </message>
    <message>
        <source>No document was written.</source>
        <translation>No document was written.</translation>
    </message>
</context>
<context>
    <name>qm::cli</name>
    <message>
        <source>runs the analysis of a conversion and prints the contents as it leaves them (no document); --keep-work keeps the rewritten pages</source>
        <translation>runs the analysis of a conversion and prints the contents as it leaves them (no document); --keep-work keeps the rewritten pages</translation>
    </message>
    <message>
        <source>converts help files into Word documents, one each</source>
        <translation>converts help files into Word documents, one each</translation>
    </message>
    <message>
        <source>shows a help file&apos;s title, default topic, language, code page, and the size of its contents and index</source>
        <translation>shows a help file&apos;s title, default topic, language, code page, and the size of its contents and index</translation>
    </message>
    <message>
        <source>analyze: %1</source>
        <translation>analyze: %1</translation>
    </message>
    <message>
        <source>analyze: --keep-work needs a folder (usage: quillmere %1)</source>
        <translation>analyze: --keep-work needs a folder (usage: quillmere %1)</translation>
    </message>
    <message>
        <source>Usage: quillmere %1</source>
        <translation>Usage: quillmere %1</translation>
    </message>
    <message>
        <source>analyze: unknown option &apos;%1&apos; (usage: quillmere %2)</source>
        <translation>analyze: unknown option &apos;%1&apos; (usage: quillmere %2)</translation>
    </message>
    <message>
        <source>analyze: one help file at a time (usage: quillmere %1)</source>
        <translation>analyze: one help file at a time (usage: quillmere %1)</translation>
    </message>
    <message>
        <source>analyze: no help file given (usage: quillmere %1)</source>
        <translation>analyze: no help file given (usage: quillmere %1)</translation>
    </message>
    <message>
        <source>analyze: --keep-work: %1 exists and is not an empty folder</source>
        <translation>analyze: --keep-work: %1 exists and is not an empty folder</translation>
    </message>
    <message>
        <source>analyze: no such help file: %1</source>
        <translation>analyze: no such help file: %1</translation>
    </message>
    <message>
        <source>analyze: cancelled</source>
        <translation>analyze: cancelled</translation>
    </message>
    <message>
        <source>%1 needs a whole number from %2 to %3, not &apos;%4&apos;</source>
        <translation>%1 needs a whole number from %2 to %3, not &apos;%4&apos;</translation>
    </message>
    <message>
        <source>cannot read &apos;%1&apos;: no such file</source>
        <translation>cannot read &apos;%1&apos;: no such file</translation>
    </message>
    <message>
        <source>cannot read &apos;%1&apos;: %2</source>
        <translation>cannot read &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>%1 topic page(s) could not be converted; their headings stand alone:</source>
        <translation>%1 topic page(s) could not be converted; their headings stand alone:</translation>
    </message>
    <message>
        <source>cancelled; nothing was written</source>
        <translation>cancelled; nothing was written</translation>
    </message>
    <message>
        <source>conversion failed: %1</source>
        <translation>conversion failed: %1</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 needs a value</translation>
    </message>
    <message>
        <source>unknown language identifier &apos;%1&apos; (use the form 0x0804)</source>
        <translation>unknown language identifier &apos;%1&apos; (use the form 0x0804)</translation>
    </message>
    <message>
        <source>--paper takes letter, tabloid, legal, a3, a4, b5 or custom</source>
        <translation>--paper takes letter, tabloid, legal, a3, a4, b5 or custom</translation>
    </message>
    <message>
        <source>--margins takes four numbers: T,B,L,R</source>
        <translation>--margins takes four numbers: T,B,L,R</translation>
    </message>
    <message>
        <source>--new-page takes none, chapter or topic</source>
        <translation>--new-page takes none, chapter or topic</translation>
    </message>
    <message>
        <source>--outside takes discard or append</source>
        <translation>--outside takes discard or append</translation>
    </message>
    <message>
        <source>unknown option %1 (see quillmere convert --help)</source>
        <translation>unknown option %1 (see quillmere convert --help)</translation>
    </message>
    <message>
        <source>no help file given (see quillmere convert --help)</source>
        <translation>no help file given (see quillmere convert --help)</translation>
    </message>
    <message>
        <source>-o and --output-dir exclude each other</source>
        <translation>-o and --output-dir exclude each other</translation>
    </message>
    <message>
        <source>-o names one document; for several help files use --output-dir DIR</source>
        <translation>-o names one document; for several help files use --output-dir DIR</translation>
    </message>
    <message>
        <source>--title names one document; it cannot be used with several help files</source>
        <translation>--title names one document; it cannot be used with several help files</translation>
    </message>
    <message>
        <source>--keep-work takes one help file</source>
        <translation>--keep-work takes one help file</translation>
    </message>
    <message>
        <source>&apos;%1&apos; and &apos;%2&apos; would both be written to %3</source>
        <translation>&apos;%1&apos; and &apos;%2&apos; would both be written to %3</translation>
    </message>
    <message>
        <source>--keep-work: %1 exists and is not an empty folder</source>
        <translation>--keep-work: %1 exists and is not an empty folder</translation>
    </message>
    <message>
        <source>not started: cancelled</source>
        <translation>not started: cancelled</translation>
    </message>
    <message>
        <source>[%1/%2] %3</source>
        <translation>[%1/%2] %3</translation>
    </message>
    <message>
        <source>Wrote %1</source>
        <translation>Wrote %1</translation>
    </message>
    <message>
        <source>Summary:</source>
        <translation>Summary:</translation>
    </message>
    <message>
        <source>  written  %1 -&gt; %2</source>
        <translation>  written  %1 -&gt; %2</translation>
    </message>
    <message>
        <source>  FAILED   %1: %2</source>
        <translation>  FAILED   %1: %2</translation>
    </message>
    <message>
        <source>  stopped  %1: %2</source>
        <translation>  stopped  %1: %2</translation>
    </message>
    <message>
        <source>Title:</source>
        <translation>Title:</translation>
    </message>
    <message>
        <source>Default topic:</source>
        <translation>Default topic:</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>Code page:</source>
        <translation>Code page:</translation>
    </message>
    <message>
        <source>Contents entries:</source>
        <translation>Contents entries:</translation>
    </message>
    <message>
        <source>Index keywords:</source>
        <translation>Index keywords:</translation>
    </message>
    <message>
        <source>info: unknown option &apos;%1&apos; (usage: quillmere %2)</source>
        <translation>info: unknown option &apos;%1&apos; (usage: quillmere %2)</translation>
    </message>
    <message>
        <source>info: one help file at a time (usage: quillmere %1)</source>
        <translation>info: one help file at a time (usage: quillmere %1)</translation>
    </message>
    <message>
        <source>info: no help file given (usage: quillmere %1)</source>
        <translation>info: no help file given (usage: quillmere %1)</translation>
    </message>
    <message>
        <source>Retry? [y/N] </source>
        <translation>Retry? [y/N] </translation>
    </message>
    <message>
        <source>could not open the document: %1</source>
        <translation>could not open the document: %1</translation>
    </message>
    <message>
        <source>Usage: quillmere COMMAND [ARGS]
Turns a compiled HTML Help file (.chm) into one Word document.

Commands:
</source>
        <translation>Usage: quillmere COMMAND [ARGS]
Turns a compiled HTML Help file (.chm) into one Word document.

Commands:
</translation>
    </message>
    <message>
        <source>
  quillmere --help      this text
  quillmere --version   the program&apos;s version

Run &apos;quillmere COMMAND --help&apos; for the options of one command.
Messages follow the locale (LANG, LC_MESSAGES); QUILLMERE_LANG=en or zh chooses.
</source>
        <translation>
  quillmere --help      this text
  quillmere --version   the program&apos;s version

Run &apos;quillmere COMMAND --help&apos; for the options of one command.
Messages follow the locale (LANG, LC_MESSAGES); QUILLMERE_LANG=en or zh chooses.
</translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos; (see quillmere --help)</source>
        <translation>unknown command &apos;%1&apos; (see quillmere --help)</translation>
    </message>
    <message>
        <source>convert HELP.chm... [-o OUT | --output-dir DIR] [options]</source>
        <translation>convert HELP.chm... [-o OUT | --output-dir DIR] [options]</translation>
    </message>
    <message>
        <source>%1 takes one of %2</source>
        <translation>%1 takes one of %2</translation>
    </message>
    <message>
        <source>Blocks removed: %1 shared, %2 navigation, %3 opening captions, %4 beside the content</source>
        <translation>Blocks removed: %1 shared, %2 navigation, %3 opening captions, %4 beside the content</translation>
    </message>
    <message>
        <source>Usage: quillmere convert HELP.chm [-o OUT] [options]
       quillmere convert HELP.chm... [--output-dir DIR] [options]
Converts a compiled HTML Help file into one Word document (OUT, default HELP.docx;
an OUT ending in .docx is written as Word XML; .odt, .pdf and any other name, written as
.doc, are converted by LibreOffice, which also fills in the contents&apos; page numbers).
Several help files are converted one after another, each into a document named after it.

  -o, --output OUT          the document to write (one help file)
  --output-dir DIR          where the documents go, HELP.docx each (default: beside
                            each help file)
  --title TEXT              document title (default: the help file&apos;s title)
  --codepage N              code page of the help file&apos;s texts (default: its language&apos;s)
  --language 0xNNNN         the same, chosen by language identifier
  --paper SIZE              letter|tabloid|legal|a3|a4|b5|custom (default a4)
  --width MM, --height MM   custom paper size (with --paper custom; default 220 x 280)
  --margins T,B,L,R         margins in mm (default 25,25,30,30)
  --[no-]cover              cover page (default on)
  --[no-]header             page header with the title (default on)
  --[no-]footer             page numbers (default on)
  --[no-]toc                table of contents (default on)
  --toc-levels N            heading levels in the table of contents, 1-9 (default 3)
  --toc-caption TEXT        caption above the table of contents (default Contents)
  --[no-]chapter-numbers    chapter numbers in headings (default on)
  --[no-]hints              a hint after each link to another topic (default on)
  --hint-format TEXT        the hint; [Title No.] stands for the chapter number
                            (default see [Title No.])
  --new-page WHEN           none|chapter|topic: where topics start a new page (default none)
  --outside WHAT            discard|append: pages the contents do not list (default append)
  --addenda TEXT            heading of the appended pages (default Addenda)
  --repeats HOW             link|full: a page the contents name again gets one line
                            linking to where it is printed, or is printed again (default link)
  --[no-]index              an index at the end from the help file&apos;s keywords (default on)
  --index-caption TEXT      caption above the index (default Index)
  --[no-]page-numbers       contents with page numbers laid out by LibreOffice (default on;
                            off, or without LibreOffice, Word fills them in on opening)
  --pdf-panes WHAT          pages|bookmarks|thumbnails: what a .pdf opens with (default bookmarks)
  --pdf-magnification M     default|window|width|visible|100: its zoom (default 100)
  --pdf-layout L            default|single|continuous|facing: its page layout (default default)
  --open                    open the document when done
  --keep-work DIR           copy the work folder to DIR (for inspection; one help file)
  --quiet                   no progress output
  --threads N               threads that import pages, 1-64 (default: one per core);
                            the document is the same whatever the number
  --timings                 at the end, each stage&apos;s wall and processor time and the
                            peak memory (on standard error, also with --quiet)
</source>
        <translation>Usage: quillmere convert HELP.chm [-o OUT] [options]
       quillmere convert HELP.chm... [--output-dir DIR] [options]
Converts a compiled HTML Help file into one Word document (OUT, default HELP.docx;
an OUT ending in .docx is written as Word XML; .odt, .pdf and any other name, written as
.doc, are converted by LibreOffice, which also fills in the contents&apos; page numbers).
Several help files are converted one after another, each into a document named after it.

  -o, --output OUT          the document to write (one help file)
  --output-dir DIR          where the documents go, HELP.docx each (default: beside
                            each help file)
  --title TEXT              document title (default: the help file&apos;s title)
  --codepage N              code page of the help file&apos;s texts (default: its language&apos;s)
  --language 0xNNNN         the same, chosen by language identifier
  --paper SIZE              letter|tabloid|legal|a3|a4|b5|custom (default a4)
  --width MM, --height MM   custom paper size (with --paper custom; default 220 x 280)
  --margins T,B,L,R         margins in mm (default 25,25,30,30)
  --[no-]cover              cover page (default on)
  --[no-]header             page header with the title (default on)
  --[no-]footer             page numbers (default on)
  --[no-]toc                table of contents (default on)
  --toc-levels N            heading levels in the table of contents, 1-9 (default 3)
  --toc-caption TEXT        caption above the table of contents (default Contents)
  --[no-]chapter-numbers    chapter numbers in headings (default on)
  --[no-]hints              a hint after each link to another topic (default on)
  --hint-format TEXT        the hint; [Title No.] stands for the chapter number
                            (default see [Title No.])
  --new-page WHEN           none|chapter|topic: where topics start a new page (default none)
  --outside WHAT            discard|append: pages the contents do not list (default append)
  --addenda TEXT            heading of the appended pages (default Addenda)
  --repeats HOW             link|full: a page the contents name again gets one line
                            linking to where it is printed, or is printed again (default link)
  --[no-]index              an index at the end from the help file&apos;s keywords (default on)
  --index-caption TEXT      caption above the index (default Index)
  --[no-]page-numbers       contents with page numbers laid out by LibreOffice (default on;
                            off, or without LibreOffice, Word fills them in on opening)
  --pdf-panes WHAT          pages|bookmarks|thumbnails: what a .pdf opens with (default bookmarks)
  --pdf-magnification M     default|window|width|visible|100: its zoom (default 100)
  --pdf-layout L            default|single|continuous|facing: its page layout (default default)
  --open                    open the document when done
  --keep-work DIR           copy the work folder to DIR (for inspection; one help file)
  --quiet                   no progress output
  --threads N               threads that import pages, 1-64 (default: one per core);
                            the document is the same whatever the number
  --timings                 at the end, each stage&apos;s wall and processor time and the
                            peak memory (on standard error, also with --quiet)
</translation>
    </message>
    <message>
        <source>--repeats takes link or full</source>
        <translation>--repeats takes link or full</translation>
    </message>
</context>
</TS>
