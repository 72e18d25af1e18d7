var
  Changes: Integer;

procedure OnFormShow;
begin
  Changes := 0;
  if VarIsNull(fDiscount) then
    fDiscount := 0;
end;

function OnFormClose: Boolean;
begin
  Result := True;
  if Trim(fName) = '' then
  begin
    ShowMessage('Name is required');
    Result := False;
  end
  else if (fDiscount < 0) or (fDiscount > 50) then
  begin
    ShowMessage(Format('Discount %d%% is out of range', [fDiscount]));
    Result := False;
  end;
end;

procedure OnDataChange(FieldName: string);
begin
  Inc(Changes);
  case UpperCase(FieldName) of
    'FNAME': fName := Trim(fName);
    'FPHONE': if Pos('+', fPhone) <> 1 then fPhone := '+' + fPhone;
  end;
end;
