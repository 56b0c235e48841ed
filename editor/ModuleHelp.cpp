/*
 * Holds the inquiry sheet's built-in HTML guide and shows it in one top-level help window. The
 * window scrolls to the topic of a given context number. moduleHelpHtml returns the text, and
 * showModuleHelp builds the window the first time and reuses it while it exists.
 */
#include "editor/ModuleHelp.h"

#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

namespace pellor::editor {

// The topics are `<h2>` headings, each with an `<a name>` anchor whose name is a context number. A
// new topic is reachable from showModuleHelp only if its anchor name is the decimal form of the
// number callers pass.
QString moduleHelpHtml()
{
    return QStringLiteral(R"(<html><head><meta charset="utf-8"><title>询价单使用说明</title></head><body>
<h1>询价单使用说明</h1>
<p>询价单用于向一家工厂询问一批产品的价格。每份询价单有常规资料、商品清单和相关文档三页。</p>
<h2><a name="2058"></a>询价单编辑窗口</h2>
<p>窗口上方是菜单和“常用”工具栏，下方状态栏显示锁定、安全、编辑状态以及建档人、建档日期、修改人和修改日期。</p>
<h3>文件(&amp;F)</h3>
<ul>
<li><b>新增</b>（Ctrl+N）：新增一份空白询价单；<b>复制</b>（Ctrl+O）：复制一份询价单；<b>新增精灵</b>（Ctrl+W）：从外销报价单生成询价单。</li>
<li><b>打开</b>（Ctrl+F）：查找并打开询价单；<b>删除</b>：删除当前询价单。</li>
<li><b>保存</b>（Ctrl+S）、<b>放弃</b>：保存或放弃所作的改动。</li>
<li><b>前一单</b>（Ctrl+Shift+Up）、<b>后一单</b>（Ctrl+Shift+Down）：按顺序浏览询价单。</li>
<li><b>打印</b>（Ctrl+P）：预览并打印当前询价单，也可以另存为PDF文件。</li>
<li><b>退出</b>：关闭窗口。</li>
</ul>
<h3>动作(&amp;A)</h3>
<ul>
<li><b>引入</b>（Ctrl+G）：从产品库、Excel文件或其他单据添加产品。</li>
<li><b>自动生成征样单</b>（Ctrl+M）：为商品清单中勾选了“送样”的产品按供应商生成送样单，见下文。</li>
<li><b>编辑产品图片</b>（Ctrl+B）、<b>保存产品图片到</b>、<b>自动载入询价单产品的图片</b>：处理产品图片。</li>
<li><b>资料授权</b>：设定本询价单哪些用户可以查看和修改；<b>锁定记录</b>：锁定后不能修改或删除。</li>
<li><b>刷新</b>（Ctrl+R）：重新读取当前询价单。</li>
</ul>
<h3>工具(&amp;T)</h3>
<ul>
<li><b>计算器</b>（Ctrl+Alt+C）：启动桌面的计算器程序。</li>
<li><b>选项</b>：设定默认值和显示格式。</li>
<li><b>状态栏</b>：显示或隐藏状态栏。</li>
<li><b>自定义</b>：添加、移除和排列工具栏按钮；退出后再进入时保持不变。</li>
</ul>
<h3>视图(&amp;V)</h3>
<p>常规资料、商品清单、相关文档三页可以分别隐藏，但至少保留一页。下次打开时保持上次的设置。</p>
<h3>状态栏</h3>
<p>双击锁定图标锁定或解锁记录，双击安全图标设定权限，编辑状态下双击编辑状态栏保存。</p>
<h2><a name="33001"></a>商品清单</h2>
<p>在“采购价”一栏点击下拉按钮，可以查看该货号的询价记录（最近50条，不含本单）、采购订单价和供应商报价，双击一行即把价格填入本行；在栏目标题的右键菜单中选中“选取时填充所有行”则填入所有行。</p>
<h2><a name="33034"></a>客户联系人</h2>
<p>编辑时点击联系人一栏的按钮，列出该工厂的联系人，双击或按“确认”填入。</p>
<h2><a name="2071"></a>自动生成征样单</h2>
<p>窗口列出本询价单的送样单。“征样”按商品清单中勾选送样的产品生成送样单（勾选“删除原有的送样资料”时先删除原有的送样单）；“编辑”或双击一行打开送样单编辑，需要送样单的修改权限。</p>
<h2><a name="2059"></a>打印</h2>
<p>打印预览显示公司抬头、工厂及联系人、价格条款、港口、币别以及所有产品的图片、规格、包装和价格，页脚是页码，最后是箱数和体积合计。预览窗口中可以打印，也可以保存为PDF文件。</p>
</body></html>)");
}

// `window` is a static QPointer, so it becomes null once the window is deleted. WA_DeleteOnClose
// deletes it when the user closes it, and the next call then builds a fresh window. `owner` is
// used only when the window is built; later calls keep the first owner.
QWidget *showModuleHelp(QWidget *owner, int context)
{
    static QPointer<QWidget> window;
    if (!window) {
        window = new QWidget(owner, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setObjectName(QStringLiteral("ModuleHelp"));
        window->setWindowTitle(QStringLiteral("询价单 - 联机帮助"));
        auto *browser = new QTextBrowser(window);
        browser->setObjectName(QStringLiteral("HelpBrowser"));
        browser->setOpenExternalLinks(true);
        browser->setHtml(moduleHelpHtml());
        auto *v = new QVBoxLayout(window);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(browser);
        window->resize(640, 560);
    }
    // The browser is found by the object name it was given at creation, so renaming one side
    // breaks the other.
    auto *browser = window->findChild<QTextBrowser *>(QStringLiteral("HelpBrowser"));
    browser->scrollToAnchor(QString::number(context));
    // Records the last requested context on the window, whether or not the anchor exists.
    window->setProperty("HelpContext", context);
    // show() and raise() also bring a window that is already open, possibly behind others, to the
    // front.
    window->show();
    window->raise();
    return window;
}

} // namespace pellor::editor
