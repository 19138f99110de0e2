<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>CategoryWork</name>
    <message>
        <source>another user changed the same category</source>
        <translation>其他使用者修改了同一類別</translation>
    </message>
    <message>
        <source>Another user changed this category</source>
        <translation>其他使用者已修改此類別</translation>
    </message>
    <message>
        <source>Category &apos;%1&apos; was changed by another user after you read it. Choose for each field whose value to keep; fields marked ● differ.</source>
        <translation>類別「%1」在您讀取後已被其他使用者修改。請逐欄選擇要保留誰的值；標有 ● 的欄位內容不同。</translation>
    </message>
    <message>
        <source>another user gave the category another code</source>
        <translation>其他使用者改了這個類別的代號</translation>
    </message>
    <message>
        <source>Category &apos;%1&apos; was renamed by another user to &apos;%2&apos; after you read it. Choose for each field whose value to keep; fields marked ● differ.</source>
        <translation>類別「%1」在您讀取後已被其他使用者改名為「%2」。請逐欄選擇要保留誰的值；標有 ● 的欄位內容不同。</translation>
    </message>
    <message>
        <source>another user deleted the category</source>
        <translation>其他使用者刪除了這個類別</translation>
    </message>
    <message>
        <source>Another user deleted this category</source>
        <translation>其他使用者已刪除此類別</translation>
    </message>
    <message>
        <source>Category &apos;%1&apos; was deleted by another user after you read it. Keep your change waiting, save it again as a new category, or discard it?</source>
        <translation>類別「%1」在您讀取後已被其他使用者刪除。要讓您的修改繼續等候、另存為新類別，還是放棄？</translation>
    </message>
    <message>
        <source>Category &apos;%1&apos; was changed by another user after you read it. Keep it as it is now, or delete it anyway?</source>
        <translation>類別「%1」在您讀取後已被其他使用者修改。要保留它現在的內容，還是仍要刪除？</translation>
    </message>
    <message>
        <source>Category &apos;%1&apos; was renamed by another user to &apos;%2&apos; after you read it. Keep it as it is now, or delete it anyway?</source>
        <translation>類別「%1」在您讀取後已被其他使用者改名為「%2」。要保留它現在的內容，還是仍要刪除？</translation>
    </message>
    <message>
        <source>Category &apos;%1&apos; was deleted by another user.</source>
        <translation>類別「%1」已被其他使用者刪除。</translation>
    </message>
    <message>
        <source>the database refused a change</source>
        <translation>資料庫拒絕了一項變更</translation>
    </message>
    <message>
        <source>no connection to the database</source>
        <translation>無法連線到資料庫</translation>
    </message>
    <message>
        <source>the wait for the database server was cancelled</source>
        <translation>已取消等候資料庫伺服器</translation>
    </message>
    <message>
        <source>another user is saving the same category right now</source>
        <translation>其他使用者此刻正在儲存同一類別</translation>
    </message>
    <message>
        <source>the connection broke while a change was being committed</source>
        <translation>提交變更時連線中斷</translation>
    </message>
    <message>
        <source>These changes are kept in this window only. To send them again, click %1 and then %2; to discard them, click %1 and then %3.</source>
        <translation>這些變更只保留在本視窗中。若要重新送出，請按「%1」再按「%2」；若要放棄，請按「%1」再按「%3」。</translation>
    </message>
    <message>
        <source>These changes are kept in this window only. To send them again once the database answers, click %1 and then %2; to discard them, click %1 and then %3.</source>
        <translation>這些變更只保留在本視窗中。資料庫恢復回應後，按「%1」再按「%2」即可重新送出；若要放棄，請按「%1」再按「%3」。</translation>
    </message>
    <message>
        <source>These changes are kept in this window only. To discard them, click %1 and then %2.</source>
        <translation>這些變更只保留在本視窗中。若要放棄，請按「%1」再按「%2」。</translation>
    </message>
    <message>
        <source>Saved %1</source>
        <translation>已儲存 %1</translation>
    </message>
    <message>
        <source>; </source>
        <translation>；</translation>
    </message>
    <message>
        <source>, </source>
        <translation>、</translation>
    </message>
    <message>
        <source>Nothing was changed: nothing to save</source>
        <translation>沒有任何變更，無須儲存</translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) not saved: %1</source>
        <translation>
            <numerusform>%n 筆變更未儲存：%1</numerusform>
        </translation>
    </message>
    <message>
        <source>(%1)</source>
        <translation>（%1）</translation>
    </message>
    <message>
        <source>%1 (deleted)</source>
        <translation>%1（刪除）</translation>
    </message>
    <message>
        <source>The code &apos;%1&apos; is already used by the category &apos;%2&apos;.</source>
        <translation>代號「%1」已被類別「%2」使用。</translation>
    </message>
    <message>
        <source>Another user is saving %1 at this moment. Your change is kept; save it again in a moment.</source>
        <translation>其他使用者此刻正在儲存%1。您的修改已保留；請稍後再儲存一次。</translation>
    </message>
    <message>
        <source>category &apos;%1&apos; deleted</source>
        <translation>類別「%1」已刪除</translation>
    </message>
    <message>
        <source>category &apos;%1&apos; had been deleted by another user</source>
        <translation>類別「%1」已被其他使用者刪除</translation>
    </message>
    <message>
        <source>your change to category &apos;%1&apos; discarded: another user had deleted it</source>
        <translation>已放棄您對類別「%1」的修改：其他使用者已刪除它</translation>
    </message>
    <message>
        <source>category &apos;%1&apos; kept as another user left it</source>
        <translation>類別「%1」保留其他使用者修改後的內容</translation>
    </message>
    <message>
        <source>took the other user&apos;s version of category &apos;%1&apos;</source>
        <translation>已採用其他使用者對類別「%1」的內容</translation>
    </message>
    <message>
        <source>Waiting behind it, not saved yet: %1.</source>
        <translation>排在其後、尚未儲存的變更：%1。</translation>
    </message>
    <message>
        <source>kept to be saved later</source>
        <translation>已保留，稍後再儲存</translation>
    </message>
    <message>
        <source>Unsaved changes discarded</source>
        <translation>未儲存的變更已放棄</translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) not written to the database yet: %1.</source>
        <translation>
            <numerusform>%n 筆變更尚未寫入資料庫：%1。</numerusform>
        </translation>
    </message>
    <message>
        <source>Discard them too? (Cancel keeps them, to be saved later.)</source>
        <translation>也要放棄這些變更嗎？（按「取消」保留，稍後再儲存。）</translation>
    </message>
    <message>
        <source>Not saved yet:</source>
        <translation>尚未儲存：</translation>
    </message>
    <message>
        <source>The category being edited has not been sent to the database.</source>
        <translation>正在編輯的類別尚未送到資料庫。</translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) sent but not written (refused, or waiting for the database): %1.</source>
        <translation>
            <numerusform>%n 筆變更已送出但未寫入（被拒絕，或在等候資料庫）：%1。</numerusform>
        </translation>
    </message>
    <message>
        <source>Close the window and lose them? (Cancel keeps the window open.)</source>
        <translation>要關閉視窗並放棄這些變更嗎？（按「取消」保留視窗。）</translation>
    </message>
    <message>
        <source>Taken back: %1</source>
        <translation>已復原：%1</translation>
    </message>
    <message>
        <source>Nothing to take back: no change saved in this window</source>
        <translation>沒有可復原的儲存：此視窗尚未儲存任何變更</translation>
    </message>
    <message>
        <source>Changes wait to be written: save or discard them before taking back a saved one.</source>
        <translation>仍有變更等待寫入：請先儲存或放棄這些變更，再復原已儲存的變更。</translation>
    </message>
    <message>
        <source>Cannot take back %1: another user has deleted the category since</source>
        <translation>無法復原%1：其他使用者已刪除此類別</translation>
    </message>
    <message>
        <source>Cannot take back %1: the code &apos;%2&apos; is now used by the category &apos;%3&apos;</source>
        <translation>無法復原%1：代號「%2」已由類別「%3」使用</translation>
    </message>
    <message>
        <source>saved by another user: %1</source>
        <translation>其他使用者剛儲存：%1</translation>
    </message>
    <message>
        <source>deleted by another user: %1</source>
        <translation>其他使用者剛刪除：%1</translation>
    </message>
    <message>
        <source>the category shown is gone; its neighbour is shown</source>
        <translation>原本顯示的類別已不存在，改顯示相鄰的類別</translation>
    </message>
    <message>
        <source>Another user has just changed the category you are editing; saving it shows both versions</source>
        <translation>其他使用者剛修改了您正在編輯的類別；儲存時會並列顯示雙方的內容</translation>
    </message>
    <message>
        <source>Another user has just deleted the category you are editing; saving it asks what to do</source>
        <translation>其他使用者剛刪除了您正在編輯的類別；儲存時會詢問如何處理</translation>
    </message>
    <message>
        <source>Another user has just saved a category with the code &apos;%1&apos; you are giving this one</source>
        <translation>其他使用者剛儲存了代號「%1」的類別，正是您要給此類別的代號</translation>
    </message>
    <message>
        <source>Category &apos;%1&apos; (%2) was just changed by another user. Delete it?</source>
        <translation>類別「%1」（%2）剛被其他使用者修改。確定要刪除嗎？</translation>
    </message>
    <message>
        <source>The category you were on was just deleted by another user; category &apos;%1&apos; (%2) is shown in its place. Delete it?</source>
        <translation>您剛才所在的類別已被其他使用者刪除，現在顯示的是類別「%1」（%2）。確定要刪除嗎？</translation>
    </message>
    <message>
        <source>Nothing deleted: another user changed the list while you were asked, and another category is shown now</source>
        <translation>沒有刪除任何類別：詢問期間其他使用者變更了清單，現在顯示的是另一個類別</translation>
    </message>
</context>
<context>
    <name>ConflictDialog</name>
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
    <name>DBBtnCmn::DBModelSource</name>
    <message>
        <source>The model refused a new row.</source>
        <translation>模型拒絕新增這筆記錄。</translation>
    </message>
    <message>
        <source>The model refused to delete the row.</source>
        <translation>模型拒絕刪除這筆記錄。</translation>
    </message>
    <message>
        <source>The model refused the change.</source>
        <translation>模型拒絕這項修改。</translation>
    </message>
</context>
<context>
    <name>DbConsts</name>
    <message>
        <source>Dataset %1 has no fields</source>
        <translation>資料集 %1 沒有任何欄位</translation>
    </message>
    <message>
        <source>Cannot perform this operation on a closed dataset</source>
        <translation>無法對已關閉的資料集執行此操作</translation>
    </message>
    <message>
        <source>Cannot perform this operation on an open dataset</source>
        <translation>無法對已開啟的資料集執行此操作</translation>
    </message>
    <message>
        <source>Cannot perform this operation on an empty dataset</source>
        <translation>無法對空的資料集執行此操作</translation>
    </message>
    <message>
        <source>Cannot modify a read-only dataset</source>
        <translation>無法修改唯讀的資料集</translation>
    </message>
    <message>
        <source>Dataset not in edit or insert mode</source>
        <translation>資料集不在編輯或新增狀態</translation>
    </message>
    <message>
        <source>%1: Field &apos;%2&apos; not found</source>
        <translation>%1：找不到欄位「%2」</translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; cannot hold the character &apos;%2&apos; (U+%3): the database stores it in character set %4, which has no such character</source>
        <translation>欄位「%1」無法存放字元「%2」（U+%3）：資料庫以字元集 %4 儲存此欄位，而該字元集沒有這個字元</translation>
    </message>
    <message>
        <source>The field does not belong to dataset %1</source>
        <translation>此欄位不屬於資料集 %1</translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; cannot be modified</source>
        <translation>欄位「%1」不可修改</translation>
    </message>
    <message>
        <source>Value of field &apos;%1&apos; is too long: %2 characters, at most %3 allowed</source>
        <translation>欄位「%1」的值太長：共 %2 個字元，最多只能有 %3 個</translation>
    </message>
    <message>
        <source>Record not found</source>
        <translation>找不到記錄</translation>
    </message>
    <message>
        <source>Cannot add field &apos;%1&apos; to the open dataset %2</source>
        <translation>無法將欄位「%1」加入已開啟的資料集 %2</translation>
    </message>
    <message>
        <source>Field %1 can only belong to a dataset, not to %2</source>
        <translation>欄位 %1 只能屬於資料集，不能屬於 %2</translation>
    </message>
    <message>
        <source>Cannot rename field &apos;%1&apos; of an open dataset</source>
        <translation>無法更改已開啟資料集中欄位「%1」的名稱</translation>
    </message>
    <message>
        <source>The size of field &apos;%1&apos; must be at least 1</source>
        <translation>欄位「%1」的大小至少須為 1</translation>
    </message>
    <message>
        <source>Cannot change the size of field &apos;%1&apos; of an open dataset</source>
        <translation>無法更改已開啟資料集中欄位「%1」的大小</translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; has no dataset</source>
        <translation>欄位「%1」沒有所屬的資料集</translation>
    </message>
    <message>
        <source>%1: field &apos;%2&apos; is not a column of the query</source>
        <translation>%1：欄位「%2」不是查詢結果中的欄位</translation>
    </message>
    <message>
        <source>%1 has no provider: set ProviderName, or create it in memory with CreateDataSet</source>
        <translation>%1 沒有提供者：請設定 ProviderName，或以 CreateDataSet 在記憶體中建立資料集</translation>
    </message>
    <message>
        <source>%1: provider &apos;%2&apos; not found</source>
        <translation>%1：找不到提供者「%2」</translation>
    </message>
    <message>
        <source>%1 has no fields to create a dataset from</source>
        <translation>%1 沒有可用來建立資料集的欄位</translation>
    </message>
    <message>
        <source>%1 has changes that are not applied; apply or cancel them before refreshing</source>
        <translation>%1 有尚未套用的變更；請先套用或取消這些變更，再重新整理</translation>
    </message>
    <message>
        <source>The change has %1 new values for %2 columns</source>
        <translation>這項變更有 %1 個新值，但欄位有 %2 個</translation>
    </message>
    <message>
        <source>The change has %1 old values for %2 columns</source>
        <translation>這項變更有 %1 個舊值，但欄位有 %2 個</translation>
    </message>
    <message>
        <source>Provider %1 has no DataSet</source>
        <translation>提供者 %1 沒有 DataSet</translation>
    </message>
    <message>
        <source>Update mode upWhereKeyOnly needs key fields, which are not known; use upWhereAll</source>
        <translation>更新模式 upWhereKeyOnly 需要鍵值欄位，但無法得知鍵值欄位；請改用 upWhereAll</translation>
    </message>
    <message>
        <source>The update changes no column</source>
        <translation>這項更新沒有變更任何欄位</translation>
    </message>
    <message>
        <source>A delete needs at least one column to locate the row</source>
        <translation>刪除時至少需要一個欄位來找出要刪除的資料列</translation>
    </message>
    <message>
        <source>Provider %1 has no connection to read from</source>
        <translation>提供者 %1 沒有可讀取的連線</translation>
    </message>
    <message>
        <source>Provider %1 has no connection to write to</source>
        <translation>提供者 %1 沒有可寫入的連線</translation>
    </message>
    <message>
        <source>Provider %1 does not allow changes</source>
        <translation>提供者 %1 不允許變更</translation>
    </message>
    <message>
        <source>Provider %1 does not allow inserts</source>
        <translation>提供者 %1 不允許新增</translation>
    </message>
    <message>
        <source>Provider %1 does not allow edits</source>
        <translation>提供者 %1 不允許修改</translation>
    </message>
    <message>
        <source>Provider %1 does not allow deletes</source>
        <translation>提供者 %1 不允許刪除</translation>
    </message>
    <message>
        <source>Cannot tell which table to write to: the query has no FROM clause</source>
        <translation>無法判斷要寫入哪個資料表：查詢沒有 FROM 子句</translation>
    </message>
    <message>
        <source>Cannot tell which table to write to: the query reads more than one table</source>
        <translation>無法判斷要寫入哪個資料表：查詢讀取了一個以上的資料表</translation>
    </message>
    <message>
        <source>Cannot tell which table to write to: no table follows FROM</source>
        <translation>無法判斷要寫入哪個資料表：FROM 之後沒有資料表</translation>
    </message>
    <message>
        <source>Cannot change the command text of %1 while it is open</source>
        <translation>%1 開啟時無法更改其命令文字</translation>
    </message>
    <message>
        <source>%1 has no SQLConnection</source>
        <translation>%1 沒有 SQLConnection</translation>
    </message>
    <message>
        <source>%1 has no command text</source>
        <translation>%1 沒有命令文字</translation>
    </message>
    <message>
        <source>%1 is not open</source>
        <translation>%1 尚未開啟</translation>
    </message>
    <message>
        <source>Connection parameter %1 must be True or False, not &apos;%2&apos;</source>
        <translation>連線參數 %1 必須是 True 或 False，不能是「%2」</translation>
    </message>
    <message>
        <source>Connection parameter %1 must be a whole number, not &apos;%2&apos;</source>
        <translation>連線參數 %1 必須是整數，不能是「%2」</translation>
    </message>
    <message>
        <source>Cannot change %1 of connection %2 while it is connected</source>
        <translation>連線 %2 連線中，無法更改其 %1</translation>
    </message>
    <message>
        <source>Connection %1 loads its parameters on connect but has no ConnectionName</source>
        <translation>連線 %1 設定為連線時載入參數，卻沒有 ConnectionName</translation>
    </message>
    <message>
        <source>Connection parameter %1 is %2 characters long; at most %3 are allowed</source>
        <translation>連線參數 %1 長 %2 個字元；最多只能有 %3 個</translation>
    </message>
    <message>
        <source>Connection parameter ConnectTimeout must be 1 to 600 seconds, not %1</source>
        <translation>連線參數 ConnectTimeout 必須是 1 到 600 秒，不能是 %1</translation>
    </message>
    <message>
        <source>The connection parameters name no Database</source>
        <translation>連線參數沒有指定 Database</translation>
    </message>
    <message>
        <source>Connection parameter SQLDialect must be 1, 2 or 3, not %1</source>
        <translation>連線參數 SQLDialect 必須是 1、2 或 3，不能是 %1</translation>
    </message>
    <message>
        <source>Connection parameter Interbase TransIsolation must be ReadCommited, RepeatableRead, Snapshot or Serializable, not &apos;%1&apos;</source>
        <translation>連線參數 Interbase TransIsolation 必須是 ReadCommited、RepeatableRead、Snapshot 或 Serializable，不能是「%1」</translation>
    </message>
    <message>
        <source>Connection %1 names no driver (DriverName)</source>
        <translation>連線 %1 沒有指定驅動程式（DriverName）</translation>
    </message>
    <message>
        <source>Connection %1 is not connected</source>
        <translation>連線 %1 尚未連線</translation>
    </message>
    <message>
        <source>Unknown database driver &apos;%1&apos;: no drivers are installed</source>
        <translation>不明的資料庫驅動程式「%1」：沒有安裝任何驅動程式</translation>
    </message>
    <message>
        <source>Unknown database driver &apos;%1&apos; (installed drivers: %2)</source>
        <translation>不明的資料庫驅動程式「%1」（已安裝的驅動程式：%2）</translation>
    </message>
    <message>
        <source>No connection configuration found; looked for %1</source>
        <translation>找不到連線設定檔；已尋找 %1</translation>
    </message>
    <message>
        <source>Cannot read the connection configuration %1: %2</source>
        <translation>無法讀取連線設定檔 %1：%2</translation>
    </message>
    <message>
        <source>%1, line %2: a section header must end with &apos;]&apos;</source>
        <translation>%1 第 %2 行：區段標題必須以「]」結尾</translation>
    </message>
    <message>
        <source>%1, line %2: the section name is longer than %3 characters</source>
        <translation>%1 第 %2 行：區段名稱超過 %3 個字元</translation>
    </message>
    <message>
        <source>%1, line %2: the section has no name</source>
        <translation>%1 第 %2 行：區段沒有名稱</translation>
    </message>
    <message>
        <source>%1, line %2: connection &apos;%3&apos; is defined a second time</source>
        <translation>%1 第 %2 行：連線「%3」重複定義</translation>
    </message>
    <message>
        <source>%1, line %2: expected &apos;[Connection name]&apos; or &apos;Name=Value&apos;</source>
        <translation>%1 第 %2 行：應為「[連線名稱]」或「名稱=值」</translation>
    </message>
    <message>
        <source>%1, line %2: the parameter name is longer than %3 characters</source>
        <translation>%1 第 %2 行：參數名稱超過 %3 個字元</translation>
    </message>
    <message>
        <source>%1, line %2: the value of %3 is %4 characters long; at most %5 are allowed</source>
        <translation>%1 第 %2 行：%3 的值長 %4 個字元；最多只能有 %5 個</translation>
    </message>
    <message>
        <source>%1, line %2: the parameter has no name</source>
        <translation>%1 第 %2 行：參數沒有名稱</translation>
    </message>
    <message>
        <source>%1, line %2: parameter &apos;%3&apos; comes before any [Connection name] section</source>
        <translation>%1 第 %2 行：參數「%3」出現在所有 [連線名稱] 區段之前</translation>
    </message>
    <message>
        <source>%1, line %2: parameter &apos;%3&apos; is given twice in connection &apos;%4&apos;</source>
        <translation>%1 第 %2 行：連線「%4」中的參數「%3」重複出現</translation>
    </message>
    <message>
        <source>The connection configuration %1 holds a password but other users can read or change it; make it private with: chmod 600 %1</source>
        <translation>連線設定檔 %1 含有密碼，但其他使用者可以讀取或修改它；請用以下指令將它設為僅限本人存取：chmod 600 %1</translation>
    </message>
    <message>
        <source>Connection &apos;%1&apos; is not defined in %2, which defines no connections</source>
        <translation>%2 中沒有定義連線「%1」，該檔案未定義任何連線</translation>
    </message>
    <message>
        <source>Connection &apos;%1&apos; is not defined in %2 (it defines: %3)</source>
        <translation>%2 中沒有定義連線「%1」（已定義的連線：%3）</translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; cannot hold control characters (tab, line feed and the like)</source>
        <translation>欄位「%1」不能含有控制字元（定位字元、換行字元等）</translation>
    </message>
    <message>
        <source>The database inserted no row; the change was not applied</source>
        <translation>資料庫沒有新增任何資料列；這項變更未套用</translation>
    </message>
    <message>
        <source>The record was changed or deleted by another user since it was read; the change was not applied</source>
        <translation>這筆資料在讀取後已被其他使用者修改或刪除；這項變更未套用</translation>
    </message>
    <message>
        <source>More than one row (%1) holds the values last read; the change was not applied</source>
        <translation>有一個以上（%1 筆）資料列符合上次讀取的值；這項變更未套用</translation>
    </message>
    <message>
        <source>Connection parameter WireCrypt must be Required, Enabled or Disabled, not &apos;%1&apos;</source>
        <translation>連線參數 WireCrypt 必須是 Required、Enabled 或 Disabled，不能是「%1」</translation>
    </message>
    <message>
        <source>Perhaps not saved: %1.
%2</source>
        <translation>可能未儲存：%1。
%2</translation>
    </message>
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
    <message>
        <source>&apos;%1&apos;</source>
        <extracomment>A value quoted inside a sentence.</extracomment>
        <translation>「%1」</translation>
    </message>
    <message>
        <source>(empty)</source>
        <translation>（空白）</translation>
    </message>
    <message>
        <source>The connection to the database server is lost (the server stopped or cannot be reached). Nothing was written; the next save or delete connects again.</source>
        <translation>與資料庫伺服器的連線已中斷（伺服器已停止或無法連線）。沒有寫入任何資料；下次儲存或刪除時會重新連線。</translation>
    </message>
    <message>
        <source>The wait for the database server was cancelled. Nothing was written.</source>
        <translation>已取消等候資料庫伺服器。沒有寫入任何資料。</translation>
    </message>
    <message>
        <source>The connection to the database server broke after the change was sent to be committed: whether the database wrote it is not known. The next save connects again and first looks whether the database already holds it.</source>
        <translation>變更送出提交後，與資料庫伺服器的連線中斷了：無法得知資料庫是否已寫入。下次儲存時會重新連線，並先確認資料庫是否已有這項變更。</translation>
    </message>
    <message>
        <source>A record of more than 4 GB cannot be held</source>
        <translation>無法存放超過 4 GB 的一筆資料</translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; must have a value</source>
        <translation>欄位「%1」必須有值</translation>
    </message>
    <message>
        <source>Cannot write the connection configuration %1: %2</source>
        <translation>無法寫入連線設定檔 %1：%2</translation>
    </message>
</context>
<context>
    <name>FbConsts</name>
    <message>
        <source>Unknown database error</source>
        <translation>不明的資料庫錯誤</translation>
    </message>
    <message>
        <source>Another program has the database file open</source>
        <translation>另一個程式已開啟這個資料庫檔案</translation>
    </message>
    <message>
        <source>A value holds a character that the database&apos;s character set cannot store</source>
        <translation>有個值含有資料庫字元集無法存放的字元</translation>
    </message>
    <message>
        <source>Another row already holds the same key (a code that is in use)</source>
        <translation>另一筆資料已使用相同的鍵值（代號已被使用）</translation>
    </message>
    <message>
        <source>The change breaks a rule the database keeps for this table</source>
        <translation>這項變更違反資料庫對此資料表的規則</translation>
    </message>
    <message>
        <source>Another user is changing the same row at this moment</source>
        <translation>其他使用者此刻正在修改同一筆資料</translation>
    </message>
    <message>
        <source>The database user has no permission for this; ask the database administrator</source>
        <translation>資料庫使用者沒有執行這項操作的權限；請洽資料庫管理員</translation>
    </message>
    <message>
        <source>The database server does not offer an encrypted connection, which these settings require. For an old server that cannot encrypt, set WireCrypt=Enabled in the connection&apos;s entry in connections.ini</source>
        <translation>資料庫伺服器不提供加密連線，而目前的設定要求加密。若是無法加密的舊伺服器，請在 connections.ini 該連線的項目中設定 WireCrypt=Enabled</translation>
    </message>
    <message>
        <source>A value is longer than its column allows</source>
        <translation>有個值超過欄位允許的長度</translation>
    </message>
    <message>
        <source>Cannot open database &quot;%1&quot;</source>
        <translation>無法開啟資料庫「%1」</translation>
    </message>
    <message>
        <source>Cannot open database &quot;%1&quot; as user &quot;%2&quot;</source>
        <translation>無法以使用者「%2」開啟資料庫「%1」</translation>
    </message>
    <message>
        <source>Cannot create database &quot;%1&quot;</source>
        <translation>無法建立資料庫「%1」</translation>
    </message>
    <message>
        <source>Cannot create database &quot;%1&quot; as user &quot;%2&quot;</source>
        <translation>無法以使用者「%2」建立資料庫「%1」</translation>
    </message>
    <message>
        <source>No database is named in the connection settings</source>
        <translation>連線設定中沒有指定資料庫</translation>
    </message>
    <message>
        <source>The database connection is closed</source>
        <translation>資料庫連線已關閉</translation>
    </message>
    <message>
        <source>Not an attachment of the Firebird driver</source>
        <translation>不是 Firebird 驅動程式的連線</translation>
    </message>
    <message>
        <source>Cannot create the database lock folder %1: %2</source>
        <translation>無法建立資料庫鎖定資料夾 %1：%2</translation>
    </message>
    <message>
        <source>The database lock folder %1 is not a folder of the current user; remove it or set FIREBIRD_LOCK to a folder of your own</source>
        <translation>資料庫鎖定資料夾 %1 不屬於目前的使用者；請刪除它，或將 FIREBIRD_LOCK 設為您自己的資料夾</translation>
    </message>
    <message>
        <source>The code page &apos;%1&apos; for text in columns of character set NONE is not known (try BIG5 or CP950)</source>
        <translation>字元集為 NONE 的欄位所用的字碼頁「%1」無法辨識（請改用 BIG5 或 CP950）</translation>
    </message>
    <message>
        <source>The statement holds the character &apos;%1&apos;, which the connection&apos;s character set %2 cannot hold</source>
        <translation>指令含有字元「%1」，連線的字元集 %2 無法存放此字元</translation>
    </message>
    <message>
        <source>The database engine&apos;s BIG_5 mapping could not be read</source>
        <translation>無法讀取資料庫引擎的 BIG_5 對照表</translation>
    </message>
    <message>
        <source>The transaction has ended</source>
        <translation>交易已結束</translation>
    </message>
    <message>
        <source>A query returns rows: open it as a cursor</source>
        <translation>查詢會傳回資料列：請以游標開啟</translation>
    </message>
    <message>
        <source>The query&apos;s result is closed (its transaction ended)</source>
        <translation>查詢結果已關閉（其交易已結束）</translation>
    </message>
    <message>
        <source>Column %1 is a BLOB or array, which this program cannot read</source>
        <translation>欄位 %1 是 BLOB 或陣列，本程式無法讀取</translation>
    </message>
    <message>
        <source>The statement takes %1 parameter(s) but %2 were given</source>
        <translation>陳述式需要 %1 個參數，但給了 %2 個</translation>
    </message>
    <message>
        <source>Parameter %1 holds the character &apos;%2&apos;, which the code page %3 cannot hold</source>
        <translation>第 %1 個參數含有字元「%2」，字碼頁 %3 無法存放此字元</translation>
    </message>
    <message>
        <source>A value is longer than its column allows: parameter %1 has %2 characters, at most %3 fit</source>
        <translation>資料長度超過欄位的上限：第 %1 個參數有 %2 個字，最多只能 %3 個字</translation>
    </message>
    <message>
        <source>Parameter %1 is %2 bytes long; at most %3 are possible</source>
        <translation>第 %1 個參數長 %2 位元組，最多只能 %3 位元組</translation>
    </message>
</context>
<context>
    <name>FirstStart</name>
    <message>
        <source>The database %1 has no tax categories table (NTAX_ITEM): it is not this program&apos;s database.</source>
        <translation>資料庫 %1 沒有稅類別資料表（NTAX_ITEM）：這不是本程式的資料庫。</translation>
    </message>
    <message>
        <source>Cannot open the database %1:
%2</source>
        <translation>無法開啟資料庫 %1：
%2</translation>
    </message>
    <message>
        <source>Cannot write the connection settings %1:
%2</source>
        <translation>無法寫入連線設定 %1：
%2</translation>
    </message>
    <message>
        <source>Enter the server&apos;s name or address.</source>
        <translation>請輸入伺服器名稱或位址。</translation>
    </message>
    <message>
        <source>Enter the database&apos;s path on the server.</source>
        <translation>請輸入資料庫在伺服器上的路徑。</translation>
    </message>
    <message>
        <source>Enter the user name.</source>
        <translation>請輸入使用者名稱。</translation>
    </message>
    <message>
        <source>Choose the database file.</source>
        <translation>請選擇資料庫檔案。</translation>
    </message>
    <message>
        <source>There is no file %1.</source>
        <translation>找不到檔案 %1。</translation>
    </message>
    <message>
        <source>Cannot create the database %1:
%2</source>
        <translation>無法建立資料庫 %1：
%2</translation>
    </message>
    <message>
        <source>Setting up the tax categories program</source>
        <translation>設定稅籍類別程式</translation>
    </message>
    <message>
        <source>This program keeps the tax categories in a database. Where is it?</source>
        <translation>本程式把稅類別存放在資料庫中。資料庫在哪裡？</translation>
    </message>
    <message>
        <source>A new database on this computer (%1)</source>
        <translation>在這部電腦上建立新的資料庫（%1）</translation>
    </message>
    <message>
        <source>with the sample tax categories</source>
        <translation>含範例稅類別</translation>
    </message>
    <message>
        <source>A database on a server</source>
        <translation>伺服器上的資料庫</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>伺服器</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>連接埠</translation>
    </message>
    <message>
        <source>Database path on the server</source>
        <translation>資料庫在伺服器上的路徑</translation>
    </message>
    <message>
        <source>User</source>
        <translation>使用者</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密碼</translation>
    </message>
    <message>
        <source>An existing database file on this computer</source>
        <translation>這部電腦上既有的資料庫檔案</translation>
    </message>
    <message>
        <source>Database file</source>
        <translation>資料庫檔案</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>選擇…</translation>
    </message>
    <message>
        <source>Firebird databases (*.fdb *.gdb);;All files (*)</source>
        <translation>Firebird 資料庫 (*.fdb *.gdb);;所有檔案 (*)</translation>
    </message>
    <message>
        <source>Test the connection</source>
        <translation>測試連線</translation>
    </message>
    <message>
        <source>The connection works.</source>
        <translation>連線正常。</translation>
    </message>
</context>
<context>
    <name>Passwords</name>
    <message>
        <source>The desktop&apos;s password store is not available (%1).</source>
        <translation>桌面的密碼保管處無法使用（%1）。</translation>
    </message>
    <message>
        <source>The password could not be kept in the desktop&apos;s password store (%1). It is asked for again at the next start.</source>
        <translation>無法把密碼存入桌面的密碼保管處（%1）。下次開啟程式時會再詢問。</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密碼</translation>
    </message>
    <message>
        <source>The server refused the password. Enter the password of %1 for the database %2 again.</source>
        <translation>伺服器不接受這個密碼。請重新輸入 %1 在資料庫 %2 的密碼。</translation>
    </message>
    <message>
        <source>Enter the password of %1 for the database %2.</source>
        <translation>請輸入 %1 在資料庫 %2 的密碼。</translation>
    </message>
    <message>
        <source>Keep it in the desktop&apos;s password store</source>
        <translation>存入桌面的密碼保管處</translation>
    </message>
    <message>
        <source>The password is not kept anywhere; it is asked for at every start.</source>
        <translation>密碼不會存放在任何地方；每次開啟程式時都會詢問。</translation>
    </message>
    <message>
        <source>The password of the connection %1 is written in plain text in %2. It is now also in the desktop&apos;s password store.

Remove it from %2?</source>
        <translation>連線 %1 的密碼以明文寫在 %2 中。它現在也已存入桌面的密碼保管處。

要從 %2 移除這個密碼嗎？</translation>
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
    <name>TCustomDBSpeedButton</name>
    <message>
        <source>%1 is not a button type (%2 to %3)</source>
        <translation>%1 不是按鈕類型（應為 %2 到 %3）</translation>
    </message>
    <message>
        <source>%1 is not a hint language (%2 to %3)</source>
        <translation>%1 不是提示語言（應為 %2 到 %3）</translation>
    </message>
    <message>
        <source>True or False expected</source>
        <translation>應為 True 或 False</translation>
    </message>
</context>
<context>
    <name>TDBEdit</name>
    <message>
        <source>Not taken: %1 holds no more.</source>
        <translation>未輸入：%1 已無法容納更多字元。</translation>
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
    <name>TFindBar</name>
    <message>
        <source>Find:</source>
        <translation>尋找：</translation>
    </message>
    <message>
        <source>code or name</source>
        <translation>代號或名稱</translation>
    </message>
    <message>
        <source>No match</source>
        <translation>找不到符合的類別</translation>
    </message>
    <message>
        <source>Save or restore the category being edited first</source>
        <translation>請先儲存或還原正在編輯的類別</translation>
    </message>
</context>
<context>
    <name>TFormMorvane</name>
    <message>
        <source>Click to list the changes not saved yet</source>
        <translation>按一下可列出尚未儲存的變更</translation>
    </message>
    <message>
        <source>Row %1 of %2</source>
        <translation>第 %1 / %2 筆</translation>
    </message>
    <message>
        <source>Take back the last save (Ctrl+Z)</source>
        <translation>復原上一次儲存（Ctrl+Z）</translation>
    </message>
</context>
</TS>
