const
  CRLF = #13#10;

var
  Log: string;
  Counts: array[1..3] of Integer;

function Describe(const ID: Integer): string;
var
  i: Integer;
begin
  Result := '';
  for i := 1 to 3 do
    Result := Result + IntToStr(Counts[i]) + ';';
  Result := 'Record ' + IntToStr(ID) + ': ' + Result;
end;

procedure OnRecordChange(ID: Integer);
begin
  Counts[(ID mod 3) + 1] := Counts[(ID mod 3) + 1] + 1;
  Log := Log + Describe(ID) + CRLF;
end;

procedure OnSendExecute;
var
  Total: Double;
  i: Integer;
begin
  Total := 0;
  for i := 10 downto 1 do
  begin
    if i = 5 then continue;
    Total := Total + i / 3;
  end;
  try
    ShowMessage('Total: ' + FormatFloat('#,##0.00', Total));
  except
    on E: Exception do ShowMessage(E.Message);
  end;
end;

procedure OnGroupChange(GroupID: Variant);
begin
  if VarIsNull(GroupID) or VarIsEmpty(GroupID) then Exit;
  with Obj do
    ObjectName := 'Group ' + IntToStr(GroupID);
end;
