<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>ConflictDialog</name>
    <message>
        <source>Category '%1' was deleted by another user after you read it. Save yours as a new category, or discard your change?</source>
        <translation>類別 '%1' 在您讀取後已被其他使用者刪除。要將您的資料另存為新類別，還是放棄您的修改？</translation>
    </message>
    <message>
        <source>Category '%1' was changed by another user after you read it. Delete it anyway, or keep it as it is now?</source>
        <translation>類別 '%1' 在您讀取後已被其他使用者修改。仍要刪除，還是保留它現在的內容？</translation>
    </message>
    <message>
        <source>Category '%1' was changed by another user after you read it. Choose for each field whose value to keep; fields marked ● differ.</source>
        <translation>類別 '%1' 在您讀取後已被其他使用者修改。請逐欄選擇要保留誰的值；標有 ● 的欄位內容不同。</translation>
    </message>
    <message>
        <source>Another user changed this category</source>
        <translation>其他使用者已修改此類別</translation>
    </message>
    <message>
        <source>Field</source>
        <translation>欄位</translation>
    </message>
    <message>
        <source>As you read it</source>
        <translation>您讀取時</translation>
    </message>
    <message>
        <source>In the database now</source>
        <translation>資料庫現在</translation>
    </message>
    <message>
        <source>Being deleted</source>
        <translation>將刪除的</translation>
    </message>
    <message>
        <source>Being saved</source>
        <translation>將儲存的</translation>
    </message>
    <message>
        <source>Keep mine</source>
        <translation>保留我的</translation>
    </message>
    <message>
        <source>Keep theirs</source>
        <translation>保留對方的</translation>
    </message>
    <message>
        <source>Save mine as a new category</source>
        <translation>另存為新類別</translation>
    </message>
    <message>
        <source>Discard mine</source>
        <translation>放棄我的修改</translation>
    </message>
    <message>
        <source>Delete it anyway</source>
        <translation>仍要刪除</translation>
    </message>
    <message>
        <source>Keep it as it is now</source>
        <translation>保留現在的內容</translation>
    </message>
    <message>
        <source>Save the merged values</source>
        <translation>儲存合併結果</translation>
    </message>
    <message>
        <source>Take theirs (discard mine)</source>
        <translation>採用對方的（放棄我的）</translation>
    </message>
    <message>
        <source>Decide later</source>
        <translation>稍後決定</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>錯誤</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>資訊</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>確認</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
</context>
<context>
    <name>TClientDataSet</name>
    <message>
        <source>Not saved: %1.
%2</source>
        <translation>未儲存：%1。
%2</translation>
    </message>
    <message>
        <source>Not saved: %1. The database refused it:
%2</source>
        <translation>未儲存：%1。資料庫拒絕了這項變更：
%2</translation>
    </message>
    <message>
        <source>Not saved either, held behind it: %1.</source>
        <translation>以下變更排在其後，也未儲存：%1。</translation>
    </message>
    <message>
        <source>(empty)</source>
        <translation>（空白）</translation>
    </message>
    <message>
        <source>the new %1 %2</source>
        <translation>新增的%1 %2</translation>
    </message>
    <message>
        <source>the deletion of %1 %2</source>
        <translation>刪除%1 %2</translation>
    </message>
    <message>
        <source>the change to %1 %2</source>
        <translation>對%1 %2 的修改</translation>
    </message>
    <message>
        <source>the change to %1 %2 (to become %3)</source>
        <translation>對%1 %2 的修改（改為 %3）</translation>
    </message>
</context>
<context>
    <name>TDatabaseWait</name>
    <message>
        <source>Waiting for the database server…</source>
        <translation>正在等候資料庫伺服器…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Cancelling the wait for the database server…</source>
        <translation>正在取消等候資料庫伺服器…</translation>
    </message>
    <message>
        <source>The database is still busy with the previous request</source>
        <translation>資料庫仍在處理前一個要求</translation>
    </message>
</context>
<context>
    <name>TFormMorvane</name>
    <message>
        <source>Saved %1</source>
        <translation>已儲存 %1</translation>
    </message>
    <message>
        <source>another user changed the same category</source>
        <translation>其他使用者修改了同一類別</translation>
    </message>
    <message>
        <source>no connection to the database</source>
        <translation>無法連線到資料庫</translation>
    </message>
    <message>
        <source>the database refused a change</source>
        <translation>資料庫拒絕了一項變更</translation>
    </message>
    <message>
        <source>These changes are kept in this window only. To discard them, click 修改 and then 還原.</source>
        <translation>這些變更只保留在本視窗中。若要放棄，請按「修改」再按「還原」。</translation>
    </message>
    <message>
        <source>The code '%1' is already used by the category '%2'.</source>
        <translation>代號 '%1' 已被類別「%2」使用。</translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) not saved: %1</source>
        <translation><numerusform>%n 筆變更未儲存：%1</numerusform></translation>
    </message>
    <message>
        <source>The category being edited has not been saved.</source>
        <translation>正在編輯的類別尚未儲存。</translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) the database has not accepted will be lost.</source>
        <translation><numerusform>資料庫未接受的 %n 筆變更將會遺失。</numerusform></translation>
    </message>
    <message>
        <source>Close the window anyway?</source>
        <translation>仍要關閉視窗嗎？</translation>
    </message>
    <message>
        <source>Unsaved changes discarded</source>
        <translation>未儲存的變更已放棄</translation>
    </message>
</context>
<context>
    <name>db</name>
    <message>
        <source>The connection to the database server is lost (the server stopped or cannot be reached). Nothing was written; the next save or delete connects again.</source>
        <translation>與資料庫伺服器的連線已中斷（伺服器已停止或無法連線）。沒有寫入任何資料；下次儲存或刪除時會重新連線。</translation>
    </message>
    <message>
        <source>The wait for the database server was cancelled. Nothing was written.</source>
        <translation>已取消等候資料庫伺服器。沒有寫入任何資料。</translation>
    </message>
</context>
</TS>