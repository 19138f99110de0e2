-- The tax category table. Every column is fixed-length text; the three codes are
-- required and the category's own code is the key. Run in a database whose default
-- character set holds Traditional Chinese (BIG_5), e.g.
--   isql-fb -ch UTF8 -i ntax_item.sql /path/to/quenza.fdb
CREATE TABLE NTAX_ITEM (
    TAX_ITEM_NO     CHAR(10) NOT NULL,
    TAX_ITEM_NAME   CHAR(30),
    TAX_ITEM_NO_A   CHAR(10) NOT NULL,
    TAX_ITEM_NAME_A CHAR(30),
    PER_A           CHAR(2),
    TAX_ITEM_NO_B   CHAR(10) NOT NULL,
    TAX_ITEM_NAME_B CHAR(30),
    PER_B           CHAR(2),
    CONSTRAINT PK_NTAX_ITEM PRIMARY KEY (TAX_ITEM_NO)
);
