<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Defaults</name>
    <message>
        <source>Contents</source>
        <translation>目录</translation>
    </message>
    <message>
        <source>see [Title No.]</source>
        <translation>查看 [标题编号]</translation>
    </message>
    <message>
        <source>Addenda</source>
        <translation>Addenda</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>索引</translation>
    </message>
</context>
<context>
    <name>Files</name>
    <message>
        <source>Cannot open %1: %2</source>
        <translation>无法打开 %1：%2</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>%1: damaged system information (a record runs past the end of the file)</source>
        <translation>%1：系统信息已损坏（有记录超出了文件末尾）</translation>
    </message>
    <message>
        <source>Cannot create %1</source>
        <translation>无法创建 %1</translation>
    </message>
    <message>
        <source>Cannot copy %1 into the work folder: %2</source>
        <translation>无法把 %1 复制到工作文件夹：%2</translation>
    </message>
    <message>
        <source>Cannot open file &quot;%1&quot;. %2</source>
        <translation>无法打开文件“%1”。%2</translation>
    </message>
    <message>
        <source>Cannot read file &quot;%1&quot;. %2</source>
        <translation>无法读取文件“%1”。%2</translation>
    </message>
    <message>
        <source>Cannot create file &quot;%1&quot;. %2</source>
        <translation>无法创建文件“%1”。%2</translation>
    </message>
    <message>
        <source>Cannot write file &quot;%1&quot;. %2</source>
        <translation>无法写入文件“%1”。%2</translation>
    </message>
    <message>
        <source>%1: a folder, not a help file</source>
        <translation>%1：这是文件夹，不是帮助文件</translation>
    </message>
    <message>
        <source>%1: cannot be opened (%2)</source>
        <translation>%1：无法打开（%2）</translation>
    </message>
    <message>
        <source>%1: not a compiled help file</source>
        <translation>%1：不是编译的帮助文件</translation>
    </message>
    <message>
        <source>Cannot create %1: %2</source>
        <translation>无法创建 %1：%2</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>Cannot create a work folder in %1: %2</source>
        <translation>无法在 %1 中创建工作文件夹：%2</translation>
    </message>
    <message>
        <source>Cannot write the document &quot;%1&quot;: the file cannot be created.</source>
        <translation>无法写入文档“%1”：无法创建该文件。</translation>
    </message>
    <message>
        <source>Cannot write the document &quot;%1&quot;: writing failed.</source>
        <translation>无法写入文档“%1”：写入失败。</translation>
    </message>
    <message>
        <source>cannot be opened (%1)</source>
        <translation>无法打开（%1）</translation>
    </message>
    <message>
        <source>cannot be read (%1)</source>
        <translation>无法读取（%1）</translation>
    </message>
    <message>
        <source>truncated (the file ends before its data does)</source>
        <translation>文件不完整（数据尚未结束文件就结束了）</translation>
    </message>
    <message>
        <source>not a compiled help file</source>
        <translation>不是编译的帮助文件</translation>
    </message>
    <message>
        <source>damaged (invalid headers or directory)</source>
        <translation>已损坏（文件头或目录无效）</translation>
    </message>
    <message>
        <source>damaged (compressed data cannot be unpacked)</source>
        <translation>已损坏（压缩数据无法解压）</translation>
    </message>
    <message>
        <source>too large to read (out of memory)</source>
        <translation>太大，无法读取（内存不足）</translation>
    </message>
    <message>
        <source>cannot be read (error %1)</source>
        <translation>无法读取（错误 %1）</translation>
    </message>
    <message>
        <source>The page could not be parsed.</source>
        <translation>无法解析该页面。</translation>
    </message>
    <message>
        <source>This file could not be found.
(%1)</source>
        <translation>找不到该文件。
(%1)</translation>
    </message>
    <message>
        <source>Word experienced an error trying to open the file.
%1</source>
        <translation>打开该文件时出错。
%1</translation>
    </message>
</context>
<context>
    <name>Job</name>
    <message>
        <source>Failed.</source>
        <translation>失败。</translation>
    </message>
    <message>
        <source>Decompiling...</source>
        <translation>正在反编译...</translation>
    </message>
    <message>
        <source>The help file has no table of contents and no default topic: nothing to convert.</source>
        <translation>帮助文件既没有目录也没有默认主题：没有可转换的内容。</translation>
    </message>
    <message>
        <source>Analyzing...</source>
        <translation>正在分析...</translation>
    </message>
    <message>
        <source>Preparing to distill pages...</source>
        <translation>正在准备提取页面...</translation>
    </message>
    <message>
        <source>Distilling pages...</source>
        <translation>正在提取页面...</translation>
    </message>
    <message>
        <source>Opening the document...</source>
        <translation>正在打开文档...</translation>
    </message>
    <message>
        <source>Done.</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Launching Word...</source>
        <translation>正在启动 Word...</translation>
    </message>
    <message>
        <source>Word launched.</source>
        <translation>Word 已启动。</translation>
    </message>
    <message>
        <source>Creating document...</source>
        <translation>正在创建文档...</translation>
    </message>
    <message>
        <source>Updating TOC...</source>
        <translation>正在更新目录...</translation>
    </message>
    <message>
        <source>Saving the document...</source>
        <translation>保存文档...</translation>
    </message>
    <message>
        <source>Creating cover...</source>
        <translation>正在创建封面...</translation>
    </message>
    <message>
        <source>Creating TOC...</source>
        <translation>正在创建目录...</translation>
    </message>
    <message>
        <source>Processing (%1 of %2) %3...</source>
        <translation>正在处理（第 %1 个，共 %2 个）%3...</translation>
    </message>
    <message>
        <source>Resizing inline Shapes...</source>
        <translation>正在调整图片大小...</translation>
    </message>
    <message>
        <source>Resizing inline Shapes (%1 of %2)...</source>
        <translation>正在调整图片大小（第 %1 个，共 %2 个）...</translation>
    </message>
    <message>
        <source>Header and footer...</source>
        <translation>页眉和页脚...</translation>
    </message>
    <message>
        <source>Cannot create the folder %1: %2</source>
        <translation>无法创建文件夹 %1：%2</translation>
    </message>
    <message>
        <source>&quot;%1 access denied! It probably has been opened. Please close it and retry.</source>
        <translation>“%1”拒绝访问！它可能已被打开。请关闭后重试。</translation>
    </message>
    <message>
        <source>The document was not saved: %1 is in use.</source>
        <translation>文档未保存：%1 正在使用中。</translation>
    </message>
    <message>
        <source>LibreOffice was stopped: the conversion was cancelled.</source>
        <translation>LibreOffice 已停止：转换已取消。</translation>
    </message>
    <message>
        <source>LibreOffice did not finish within %1 s and was stopped.</source>
        <translation>LibreOffice 在 %1 秒内没有完成，已被停止。</translation>
    </message>
    <message>
        <source>LibreOffice failed (exit status %1): %2</source>
        <translation>LibreOffice 失败（退出状态 %1）：%2</translation>
    </message>
    <message>
        <source>LibreOffice could not convert the document: %1</source>
        <translation>LibreOffice 无法转换该文档：%1</translation>
    </message>
    <message>
        <source>Creating index...</source>
        <translation>正在创建索引...</translation>
    </message>
    <message>
        <source>The table of contents and the index get their page numbers when the document is opened in Word (to have them filled in here, install LibreOffice: package %1).</source>
        <translation>目录和索引的页码将在 Word 中打开文档时生成（若要在这里填入页码，请安装 LibreOffice：软件包 %1）。</translation>
    </message>
    <message>
        <source>Laying out pages for the contents&apos; page numbers (LibreOffice)...</source>
        <translation>正在排版页面以获得目录的页码（LibreOffice）...</translation>
    </message>
    <message>
        <source>The table of contents and the index have no page numbers: %1</source>
        <translation>目录和索引没有页码：%1</translation>
    </message>
    <message>
        <source>The table of contents and the index have no page numbers: the layout did not report them.</source>
        <translation>目录和索引没有页码：排版没有给出页码。</translation>
    </message>
    <message>
        <source>Saving as %1 needs LibreOffice, which is not installed (package %2).</source>
        <translation>保存为 %1 需要 LibreOffice，但它没有安装（软件包 %2）。</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>cannot write %1</source>
        <translation>无法写入 %1</translation>
    </message>
    <message>
        <source>Turns a compiled HTML Help file into a Word document.</source>
        <translation>将编译的 HTML 帮助文件转换为 Word 文档。</translation>
    </message>
    <message>
        <source>help file to put in the source field</source>
        <translation>填入源文件栏的帮助文件</translation>
    </message>
    <message>
        <source>convert unattended to OUT, then quit</source>
        <translation>无人值守地转换为 OUT，然后退出</translation>
    </message>
    <message>
        <source>save a picture of the window to FILE</source>
        <translation>把窗口的图片保存到 FILE</translation>
    </message>
    <message>
        <source>one help file at most</source>
        <translation>最多一个帮助文件</translation>
    </message>
    <message>
        <source>nothing to convert: name a help file and an output</source>
        <translation>没有可转换的内容：请指定帮助文件和输出文件</translation>
    </message>
</context>
<context>
    <name>qm::app::TfrmAbout</name>
    <message>
        <source>Copyright © Korvane. Turns compiled HTML Help files into Word documents.</source>
        <translation>版权所有 © Korvane。将编译的 HTML 帮助文件转换为 Word 文档。</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
</context>
<context>
    <name>qm::app::TfrmMain</name>
    <message>
        <source>[Automatic]</source>
        <translation>[自动]</translation>
    </message>
    <message>
        <source>Help file:</source>
        <translation>CHM 文件:</translation>
    </message>
    <message>
        <source>Word document:</source>
        <translation>Word 文档:</translation>
    </message>
    <message>
        <source>Document title:</source>
        <translation>文档标题:</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>语言:</translation>
    </message>
    <message>
        <source>Page setup</source>
        <translation>页面设置</translation>
    </message>
    <message>
        <source>Letter</source>
        <translation>信件</translation>
    </message>
    <message>
        <source>Tabloid</source>
        <translation>小报</translation>
    </message>
    <message>
        <source>Legal</source>
        <translation>法律</translation>
    </message>
    <message>
        <source>Custom size...</source>
        <translation>自定义大小...</translation>
    </message>
    <message>
        <source>Paper size:</source>
        <translation>纸张大小:</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation>宽度:</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation>高度:</translation>
    </message>
    <message>
        <source>Margins (mm):</source>
        <translation>边距 (mm):</translation>
    </message>
    <message>
        <source>Top:</source>
        <translation>顶部:</translation>
    </message>
    <message>
        <source>Bottom:</source>
        <translation>底部:</translation>
    </message>
    <message>
        <source>Left:</source>
        <translation>左:</translation>
    </message>
    <message>
        <source>Right:</source>
        <translation>右:</translation>
    </message>
    <message>
        <source>Elements</source>
        <translation>元素</translation>
    </message>
    <message>
        <source>Cover</source>
        <translation>覆盖</translation>
    </message>
    <message>
        <source>Header</source>
        <translation>标头</translation>
    </message>
    <message>
        <source>Footer</source>
        <translation>页脚</translation>
    </message>
    <message>
        <source>Table of contents</source>
        <translation>内容表格</translation>
    </message>
    <message>
        <source>Levels shown:</source>
        <translation>显示级别:</translation>
    </message>
    <message>
        <source>Caption:</source>
        <translation>标题:</translation>
    </message>
    <message>
        <source>Enhancements</source>
        <translation>增强</translation>
    </message>
    <message>
        <source>Add title numbers</source>
        <translation>添加标题编号</translation>
    </message>
    <message>
        <source>Add hints after hyperlinks</source>
        <translation>添加提示后超链接</translation>
    </message>
    <message>
        <source>Hint format:</source>
        <translation>提示格式:</translation>
    </message>
    <message>
        <source>Continuous</source>
        <translation>连续</translation>
    </message>
    <message>
        <source>For first-level topics</source>
        <translation>用于第一级主题</translation>
    </message>
    <message>
        <source>For every topic</source>
        <translation>用于每个题目</translation>
    </message>
    <message>
        <source>Start new page:</source>
        <translation>开始新页面:</translation>
    </message>
    <message>
        <source>Pages outside the contents</source>
        <translation>TOC 题目</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>丢弃</translation>
    </message>
    <message>
        <source>Integrate</source>
        <translation>融入</translation>
    </message>
    <message>
        <source>Heading:</source>
        <translation>标题:</translation>
    </message>
    <message>
        <source>Appendix</source>
        <translation>附录</translation>
    </message>
    <message>
        <source>Pages only</source>
        <translation>仅页面</translation>
    </message>
    <message>
        <source>Bookmarks and pages</source>
        <translation>书签和页面</translation>
    </message>
    <message>
        <source>Thumbnails and pages</source>
        <translation>缩略图和页面</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>默认</translation>
    </message>
    <message>
        <source>Fit window</source>
        <translation>适合窗口</translation>
    </message>
    <message>
        <source>Fit width</source>
        <translation>适合宽度</translation>
    </message>
    <message>
        <source>Fit visible</source>
        <translation>适合可见</translation>
    </message>
    <message>
        <source>Zoom (100%)</source>
        <translation>缩放系数(100%)</translation>
    </message>
    <message>
        <source>Single page</source>
        <translation>单页</translation>
    </message>
    <message>
        <source>Continuous facing</source>
        <translation>连续面对</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>转换</translation>
    </message>
    <message>
        <source>&amp;Project</source>
        <translation>项目(&amp;P)</translation>
    </message>
    <message>
        <source>Load the initial settings</source>
        <translation>载入原始设置</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>关于(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Help files (*.chm)</source>
        <translation>CHM 文件 (*.chm)</translation>
    </message>
    <message>
        <source>Word documents (*.docx)</source>
        <translation>Word 文档 (*.docx)</translation>
    </message>
    <message>
        <source>Word 97-2003 documents (*.doc)</source>
        <translation>Word 97-2003 文档 (*.doc)</translation>
    </message>
    <message>
        <source>The help file %1 is not installed with the program.</source>
        <translation>帮助文件 %1 没有随程序安装。</translation>
    </message>
    <message>
        <source>No program to read help files is installed. Install the package xchm (sudo apt install xchm) and choose Help again.
The help file is %1.</source>
        <translation>没有安装阅读帮助文件的程序。请安装软件包 xchm（sudo apt install xchm），然后再次选择“帮助”。
帮助文件是 %1。</translation>
    </message>
    <message>
        <source>LibreOffice has not been installed (Debian package libreoffice-writer-nogui), so a .doc, .odt or .pdf document cannot be written. Unable to continue.
Choose a .docx name, or install LibreOffice.</source>
        <translation>未安装 LibreOffice（Debian 软件包 libreoffice-writer-nogui），因此无法写入 .doc、.odt 或 .pdf 文档。无法继续。
请选择 .docx 文件名，或安装 LibreOffice。</translation>
    </message>
    <message>
        <source>Index from the help file&apos;s keywords</source>
        <translation>根据帮助文件的关键字生成索引</translation>
    </message>
    <message>
        <source>Print pages the contents repeat in full</source>
        <translation>完整输出目录重复列出的页面</translation>
    </message>
    <message>
        <source>Panes:</source>
        <translation>窗格:</translation>
    </message>
    <message>
        <source>Magnification:</source>
        <translation>放大:</translation>
    </message>
    <message>
        <source>Page layout:</source>
        <translation>页面布局:</translation>
    </message>
</context>
<context>
    <name>qm::app::TfrmProgress</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>These pages could not be converted:</source>
        <translation>以下页面未能转换:</translation>
    </message>
    <message>
        <source>The document is being written.</source>
        <translation>正在写入文档。</translation>
    </message>
    <message>
        <source>The document is being written to %1</source>
        <translation>正在写入文档：%1</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Cannot open %1: no program is set to open it.</source>
        <translation>无法打开 %1：没有设置打开它的程序。</translation>
    </message>
    <message>
        <source>The document was written to %1</source>
        <translation>文档已写入：%1</translation>
    </message>
    <message>
        <source>No document was written.</source>
        <translation>没有写入文档。</translation>
    </message>
</context>
<context>
    <name>qm::cli</name>
    <message>
        <source>runs the analysis of a conversion and prints the contents as it leaves them (no document); --keep-work keeps the rewritten pages</source>
        <translation>运行转换的分析阶段并打印分析后的目录（不生成文档）；--keep-work 保留改写后的页面</translation>
    </message>
    <message>
        <source>converts help files into Word documents, one each</source>
        <translation>把帮助文件转换为 Word 文档，每个帮助文件一个文档</translation>
    </message>
    <message>
        <source>shows a help file&apos;s title, default topic, language, code page, and the size of its contents and index</source>
        <translation>显示帮助文件的标题、默认主题、语言、代码页以及目录和索引的大小</translation>
    </message>
    <message>
        <source>analyze: %1</source>
        <translation>analyze：%1</translation>
    </message>
    <message>
        <source>analyze: --keep-work needs a folder (usage: quillmere %1)</source>
        <translation>analyze：--keep-work 需要一个文件夹（用法：quillmere %1）</translation>
    </message>
    <message>
        <source>Usage: quillmere %1</source>
        <translation>用法：quillmere %1</translation>
    </message>
    <message>
        <source>analyze: unknown option &apos;%1&apos; (usage: quillmere %2)</source>
        <translation>analyze：未知选项“%1”（用法：quillmere %2）</translation>
    </message>
    <message>
        <source>analyze: one help file at a time (usage: quillmere %1)</source>
        <translation>analyze：一次只能处理一个帮助文件（用法：quillmere %1）</translation>
    </message>
    <message>
        <source>analyze: no help file given (usage: quillmere %1)</source>
        <translation>analyze：没有指定帮助文件（用法：quillmere %1）</translation>
    </message>
    <message>
        <source>analyze: --keep-work: %1 exists and is not an empty folder</source>
        <translation>analyze：--keep-work：%1 已存在且不是空文件夹</translation>
    </message>
    <message>
        <source>analyze: no such help file: %1</source>
        <translation>analyze：没有这个帮助文件：%1</translation>
    </message>
    <message>
        <source>analyze: cancelled</source>
        <translation>analyze：已取消</translation>
    </message>
    <message>
        <source>%1 needs a whole number from %2 to %3, not &apos;%4&apos;</source>
        <translation>%1 需要 %2 到 %3 之间的整数，而不是“%4”</translation>
    </message>
    <message>
        <source>cannot read &apos;%1&apos;: no such file</source>
        <translation>无法读取“%1”：没有这个文件</translation>
    </message>
    <message>
        <source>cannot read &apos;%1&apos;: %2</source>
        <translation>无法读取“%1”：%2</translation>
    </message>
    <message>
        <source>%1 topic page(s) could not be converted; their headings stand alone:</source>
        <translation>%1 个主题页面未能转换；只保留了它们的标题:</translation>
    </message>
    <message>
        <source>cancelled; nothing was written</source>
        <translation>已取消；没有写入任何文件</translation>
    </message>
    <message>
        <source>conversion failed: %1</source>
        <translation>转换失败：%1</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 需要一个值</translation>
    </message>
    <message>
        <source>unknown language identifier &apos;%1&apos; (use the form 0x0804)</source>
        <translation>未知的语言标识符“%1”（请使用 0x0804 这样的形式）</translation>
    </message>
    <message>
        <source>--paper takes letter, tabloid, legal, a3, a4, b5 or custom</source>
        <translation>--paper 的取值为 letter、tabloid、legal、a3、a4、b5 或 custom</translation>
    </message>
    <message>
        <source>--margins takes four numbers: T,B,L,R</source>
        <translation>--margins 需要四个数字：上,下,左,右</translation>
    </message>
    <message>
        <source>--new-page takes none, chapter or topic</source>
        <translation>--new-page 的取值为 none、chapter 或 topic</translation>
    </message>
    <message>
        <source>--outside takes discard or append</source>
        <translation>--outside 的取值为 discard 或 append</translation>
    </message>
    <message>
        <source>unknown option %1 (see quillmere convert --help)</source>
        <translation>未知选项 %1（参见 quillmere convert --help）</translation>
    </message>
    <message>
        <source>no help file given (see quillmere convert --help)</source>
        <translation>没有指定帮助文件（参见 quillmere convert --help）</translation>
    </message>
    <message>
        <source>-o and --output-dir exclude each other</source>
        <translation>-o 和 --output-dir 不能同时使用</translation>
    </message>
    <message>
        <source>-o names one document; for several help files use --output-dir DIR</source>
        <translation>-o 只指定一个文档；多个帮助文件请使用 --output-dir DIR</translation>
    </message>
    <message>
        <source>--title names one document; it cannot be used with several help files</source>
        <translation>--title 只用于一个文档，不能用于多个帮助文件</translation>
    </message>
    <message>
        <source>--keep-work takes one help file</source>
        <translation>--keep-work 只能用于一个帮助文件</translation>
    </message>
    <message>
        <source>&apos;%1&apos; and &apos;%2&apos; would both be written to %3</source>
        <translation>“%1”和“%2”都会写入 %3</translation>
    </message>
    <message>
        <source>--keep-work: %1 exists and is not an empty folder</source>
        <translation>--keep-work：%1 已存在且不是空文件夹</translation>
    </message>
    <message>
        <source>not started: cancelled</source>
        <translation>未开始：已取消</translation>
    </message>
    <message>
        <source>[%1/%2] %3</source>
        <translation>[%1/%2] %3</translation>
    </message>
    <message>
        <source>Wrote %1</source>
        <translation>已写入 %1</translation>
    </message>
    <message>
        <source>Summary:</source>
        <translation>汇总:</translation>
    </message>
    <message>
        <source>  written  %1 -&gt; %2</source>
        <translation>  已写入  %1 -&gt; %2</translation>
    </message>
    <message>
        <source>  FAILED   %1: %2</source>
        <translation>  失败    %1：%2</translation>
    </message>
    <message>
        <source>  stopped  %1: %2</source>
        <translation>  已停止  %1：%2</translation>
    </message>
    <message>
        <source>Title:</source>
        <translation>标题:</translation>
    </message>
    <message>
        <source>Default topic:</source>
        <translation>默认主题:</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>语言:</translation>
    </message>
    <message>
        <source>Code page:</source>
        <translation>代码页:</translation>
    </message>
    <message>
        <source>Contents entries:</source>
        <translation>目录条目:</translation>
    </message>
    <message>
        <source>Index keywords:</source>
        <translation>索引关键字:</translation>
    </message>
    <message>
        <source>info: unknown option &apos;%1&apos; (usage: quillmere %2)</source>
        <translation>info：未知选项“%1”（用法：quillmere %2）</translation>
    </message>
    <message>
        <source>info: one help file at a time (usage: quillmere %1)</source>
        <translation>info：一次只能处理一个帮助文件（用法：quillmere %1）</translation>
    </message>
    <message>
        <source>info: no help file given (usage: quillmere %1)</source>
        <translation>info：没有指定帮助文件（用法：quillmere %1）</translation>
    </message>
    <message>
        <source>Retry? [y/N] </source>
        <translation>重试？[y/N] </translation>
    </message>
    <message>
        <source>could not open the document: %1</source>
        <translation>无法打开文档：%1</translation>
    </message>
    <message>
        <source>Usage: quillmere COMMAND [ARGS]
Turns a compiled HTML Help file (.chm) into one Word document.

Commands:
</source>
        <translation>用法：quillmere 命令 [参数]
将编译的 HTML 帮助文件 (.chm) 转换为一个 Word 文档。

命令:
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
  quillmere --help      本说明
  quillmere --version   程序的版本

运行“quillmere 命令 --help”查看某个命令的选项。
消息语言跟随区域设置（LANG、LC_MESSAGES）；QUILLMERE_LANG=en 或 zh 可指定语言。
</translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos; (see quillmere --help)</source>
        <translation>未知命令“%1”（参见 quillmere --help）</translation>
    </message>
    <message>
        <source>convert HELP.chm... [-o OUT | --output-dir DIR] [options]</source>
        <translation>convert HELP.chm... [-o OUT | --output-dir DIR] [选项]</translation>
    </message>
    <message>
        <source>%1 takes one of %2</source>
        <translation>%1 的取值为 %2 之一</translation>
    </message>
    <message>
        <source>Blocks removed: %1 shared, %2 navigation, %3 opening captions, %4 beside the content</source>
        <translation>移除的块：共享 %1 个，导航 %2 个，开头标题 %3 个，正文旁 %4 个</translation>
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
        <translation>用法：quillmere convert HELP.chm [-o OUT] [选项]
      quillmere convert HELP.chm... [--output-dir DIR] [选项]
把编译的 HTML 帮助文件转换为一个 Word 文档（OUT，默认为 HELP.docx；
以 .docx 结尾的 OUT 写成 Word XML；.odt、.pdf 以及其他文件名（写成 .doc）
由 LibreOffice 转换，LibreOffice 同时填入目录的页码）。
多个帮助文件依次转换，每个帮助文件写成一个以它命名的文档。

  -o, --output OUT          要写入的文档（一个帮助文件时）
  --output-dir DIR          文档存放的文件夹，每个为 HELP.docx（默认：
                            各帮助文件所在的文件夹）
  --title TEXT              文档标题（默认：帮助文件的标题）
  --codepage N              帮助文件文本的代码页（默认：其语言的代码页）
  --language 0xNNNN         同上，按语言标识符选择
  --paper SIZE              letter|tabloid|legal|a3|a4|b5|custom（默认 a4）
  --width MM, --height MM   自定义纸张大小（配合 --paper custom；默认 220 x 280）
  --margins T,B,L,R         边距，单位 mm（默认 25,25,30,30）
  --[no-]cover              封面（默认开启）
  --[no-]header             带标题的页眉（默认开启）
  --[no-]footer             页码（默认开启）
  --[no-]toc                目录（默认开启）
  --toc-levels N            目录中的标题级别，1-9（默认 3）
  --toc-caption TEXT        目录上方的标题（默认 目录）
  --[no-]chapter-numbers    标题中的章节编号（默认开启）
  --[no-]hints              指向其他主题的链接后的提示（默认开启）
  --hint-format TEXT        提示；[Title No.] 代表章节编号
                            （默认 查看 [标题编号]）
  --new-page WHEN           none|chapter|topic：主题从何处开始新页面（默认 none）
  --outside WHAT            discard|append：目录未列出的页面（默认 append）
  --addenda TEXT            附加页面的标题（默认 Addenda）
  --repeats HOW             link|full：目录再次列出的页面只写一行指向首次出现处的链接，
                            或再次完整写出（默认 link）
  --[no-]index              文末根据帮助文件的关键字生成索引（默认开启）
  --index-caption TEXT      索引上方的标题（默认 索引）
  --[no-]page-numbers       由 LibreOffice 排版得到目录页码（默认开启；
                            关闭时或没有 LibreOffice 时，由 Word 在打开时填入）
  --pdf-panes WHAT          pages|bookmarks|thumbnails：.pdf 打开时显示的内容（默认 bookmarks）
  --pdf-magnification M     default|window|width|visible|100：其缩放（默认 100）
  --pdf-layout L            default|single|continuous|facing：其页面布局（默认 default）
  --open                    完成后打开文档
  --keep-work DIR           把工作文件夹复制到 DIR（供检查；一个帮助文件时）
  --quiet                   不显示进度
  --threads N               导入页面的线程数，1-64（默认：每个处理器核心一个）；
                            线程数不影响所得文档
  --timings                 结束时列出每个阶段的实际耗时、处理器时间以及内存峰值
                            （写到标准错误，--quiet 时也写）
</translation>
    </message>
    <message>
        <source>--repeats takes link or full</source>
        <translation>--repeats 的取值为 link 或 full</translation>
    </message>
</context>
</TS>
